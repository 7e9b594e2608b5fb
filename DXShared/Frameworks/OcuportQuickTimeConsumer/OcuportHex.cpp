/*
 * Thin wrappers: decoding goes to the lenient platform parser, and encoding uses
 * QByteArray::toHex's lower-case digits.
 */
#include "OcuportHex.h"

#include "HexText.h"

namespace OcuportHex {

QByteArray dataWithHexString(const QString& text) { return platform::bytesFromLenientHex(text); }

QString hexString(const QByteArray& data) { return QString::fromLatin1(data.toHex()); }

} // namespace OcuportHex
