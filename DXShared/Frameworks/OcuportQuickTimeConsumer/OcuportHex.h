#pragma once

#include <QByteArray>
#include <QString>

// Bytes to and from hexadecimal text.
namespace OcuportHex {

// Two characters per byte; an odd-length text gets a "0" in front. 0-9, a-f and A-F give
// their value, any other character 0.
QByteArray dataWithHexString(const QString& text);

// Two lower-case digits per byte.
QString hexString(const QByteArray& data);

} // namespace OcuportHex
