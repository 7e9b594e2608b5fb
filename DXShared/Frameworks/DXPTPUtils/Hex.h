#pragma once

#include <QByteArray>
#include <QString>

// Hex text of byte data, for fixtures, markers and logs.
namespace Hex {

// Two characters per byte, first the high nibble; an odd-length text gets a leading "0".
// Characters other than 0-9, a-f and A-F count as 0.
QByteArray dataWithHexString(const QString& text);

// Lower-case hex, a blank after every fourth byte and a line break after every 32nd.
QString hexString(const QByteArray& data);

} // namespace Hex
