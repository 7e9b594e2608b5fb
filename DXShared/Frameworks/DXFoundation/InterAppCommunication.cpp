/*
 * Builds and takes apart command URLs passed between programs. Arguments are turned into texts and
 * encoded by QueryComponents, and arguments() decodes them with the same module, so every value
 * comes back as text.
 */
#include "InterAppCommunication.h"

#include "DXStringFormat.h"
#include "QueryComponents.h"

namespace InterAppCommunication {

QUrl URLWithScheme(const QString& scheme, const QString& command, const QVariantMap& arguments) {
    QVariantMap texts;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        const QVariant& v = it.value();
        // A URL value is written fully encoded; every other value goes through DXFormatArgument's
        // description.
        if (v.typeId() == QMetaType::QUrl) {
            texts.insert(it.key(), v.toUrl().toString(QUrl::FullyEncoded));
        } else {
            texts.insert(it.key(), DXFormatArgument(v).description());
        }
    }
    return QUrl(QStringLiteral("%1://%2?%3").arg(scheme, command, QueryComponents::stringFromQueryComponents(texts)),
                QUrl::StrictMode);
}

QString command(const QUrl& url) {
    const QString text = url.toString(QUrl::FullyEncoded);
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    const QString rest = schemeEnd < 0 ? text : text.mid(schemeEnd + 3);
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    return query < 0 ? rest : rest.left(query);
}

QVariantMap arguments(const QUrl& url) { return QueryComponents::queryComponents(url); }

} // namespace InterAppCommunication
