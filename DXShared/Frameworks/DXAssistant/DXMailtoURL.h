#pragma once

// A mailto address with a subject and a body, each header value percent-encoded on its
// own (RFC 6068): an "&", "#" or "?" inside the text can never end the body or add a
// recipient. Line breaks become CRLF. The body is cut, with a mark, so that the whole
// address stays within maximumLength characters (mail programs and the desktop's opener
// refuse very long addresses).

#include <QString>
#include <QUrl>

namespace DXMailtoURL {

inline constexpr int DefaultMaximumLength = 16000;
// Appended to a body that had to be cut.
inline const QString TruncationMark = QStringLiteral("\n[…]");

QUrl make(const QString& address, const QString& subject, const QString& body,
          int maximumLength = DefaultMaximumLength);

} // namespace DXMailtoURL
