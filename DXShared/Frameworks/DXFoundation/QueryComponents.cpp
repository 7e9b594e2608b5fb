/*
 * Encodes a map as a percent-escaped query string and decodes a URL's query back into a map of
 * texts.
 */
#include "QueryComponents.h"

#include <QStringList>

namespace QueryComponents {

namespace {

QString escape(const QString& text) {
    // Everything but the unreserved characters and the delimiters the legacy form kept.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$'()*,;@?/:+")));
}

} // namespace

QString stringFromQueryComponents(const QVariantMap& components) {
    QStringList pairs;
    for (auto it = components.cbegin(); it != components.cend(); ++it) {
        // Values are taken with toString, so a value that has no text form becomes empty.
        pairs << escape(it.key()) + QLatin1Char('=') + escape(it.value().toString());
    }
    return pairs.join(QLatin1Char('&'));
}

QVariantMap queryComponents(const QUrl& url) {
    QVariantMap result;
    const QString query = url.query(QUrl::FullyEncoded);
    // Each piece splits at its first "=", so "a=b=c" maps a to "b=c"; "+" is not turned into a
    // space.
    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        result.insert(QUrl::fromPercentEncoding(piece.left(eq).toUtf8()),
                      QUrl::fromPercentEncoding(piece.mid(eq + 1).toUtf8()));
    }
    return result;
}

} // namespace QueryComponents
