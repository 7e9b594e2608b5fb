/*
 * Hashes bytes, or a text's UTF-8 bytes, with MD5 and returns the digest as lower-case hexadecimal
 * text.
 */
#include "MD5Extensions.h"

#include <QCryptographicHash>

namespace MD5Extensions {

QString stringWithMD5OfData(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString md5(const QString& text) { return stringWithMD5OfData(text.toUtf8()); }

} // namespace MD5Extensions
