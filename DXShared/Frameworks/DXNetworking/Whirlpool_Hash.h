#pragma once

// Whirlpool digests (ISO/IEC 10118-3, 512 bits) of text, through libgcrypt.

#include <QByteArray>
#include <QString>

namespace Whirlpool_Hash {

// The digest of the text's UTF-8 bytes as 128 upper-case hexadecimal digits.
QString whirlpoolHash(const QString& text);

// The digest of raw bytes.
QByteArray whirlpoolDigest(const QByteArray& bytes);

// HMAC-Whirlpool of the message under the key, as 128 upper-case hexadecimal digits: a
// keyed hash, so that the same input gives unrelated answers under different keys.
QString keyedWhirlpoolHash(const QByteArray& key, const QByteArray& message);

} // namespace Whirlpool_Hash
