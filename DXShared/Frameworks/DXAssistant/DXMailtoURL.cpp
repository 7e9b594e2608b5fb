/*
 * Builds a mailto URL from an address, a subject and a body. Line breaks become CRLF and each
 * value is percent-encoded, with "@" kept in the address. When the whole URL would pass
 * maximumLength, the body is cut at a character boundary and the encoded truncation mark is
 * appended.
 */
#include "DXMailtoURL.h"

namespace {

// Order matters: CRLF becomes LF first, so the last step doesn't double it. For example,
// "a\r\nb\rc" gives "a\nb\nc", then "a\r\nb\r\nc".
QString crlf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QByteArray encoded(const QString& text) {
    // Only unreserved characters stay as they are.
    return text.toUtf8().toPercentEncoding();
}

} // namespace

namespace DXMailtoURL {

QUrl make(const QString& address, const QString& subject, const QString& body, int maximumLength) {
    QByteArray head = "mailto:" + address.toUtf8().toPercentEncoding("@") + "?subject=" + encoded(subject) + "&body=";
    QByteArray encodedBody = encoded(crlf(body));
    if (head.size() + encodedBody.size() > maximumLength) {
        const QByteArray mark = encoded(crlf(TruncationMark));
        // When head and mark alone use up the limit, room is 0 and the body becomes just the mark.
        const qsizetype room = std::max<qsizetype>(0, maximumLength - head.size() - mark.size());
        // Cut whole characters: append each one's encoding while it fits.
        QByteArray cut;
        const QString text = crlf(body);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is encoded as one piece, so no half character is written.
            qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray piece = encoded(text.mid(i, length));
            if (cut.size() + piece.size() > room)
                break;
            cut += piece;
            i += length - 1;
        }
        encodedBody = cut + mark;
    }
    return QUrl::fromEncoded(head + encodedBody, QUrl::StrictMode);
}

} // namespace DXMailtoURL
