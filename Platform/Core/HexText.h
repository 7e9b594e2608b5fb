#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Bytes from hexadecimal text, leniently: two characters per byte, first the high nibble; an
// odd-length text gets a leading "0"; characters other than 0-9, a-f and A-F count as 0.
QByteArray bytesFromLenientHex(const QString& text);

} // namespace platform
