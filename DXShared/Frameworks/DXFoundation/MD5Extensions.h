#pragma once

// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits; the Final Cut XML export
// derives clip identifiers from them (an identifier, not a security measure).

#include <QByteArray>
#include <QString>

namespace MD5Extensions {

QString stringWithMD5OfData(const QByteArray& data);
// The digest of the text's UTF-8 bytes.
QString md5(const QString& text);

} // namespace MD5Extensions
