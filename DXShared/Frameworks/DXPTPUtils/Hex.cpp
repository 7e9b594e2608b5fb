/*
 * Converts byte data to and from hex text; printing works a nibble at a time.
 */
#include "Hex.h"

#include "HexText.h"

namespace Hex {

QByteArray dataWithHexString(const QString& text) { return platform::bytesFromLenientHex(text); }

QString hexString(const QByteArray& data) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    // Capacity for two characters per byte, a blank per 4 bytes and a break per 32.
    text.reserve(data.size() * 2 + data.size() / 4 + data.size() / 32 + 1);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = uint8_t(data[i]);
        text.append(QChar(digits[byte >> 4]));
        text.append(QChar(digits[byte & 0x0F]));
        if (i % 4 == 3) {
            text.append(QChar(' '));
        }
        // Byte 31 gets its blank first, so each full line ends with a blank before the break.
        if (i % 32 == 31) {
            text.append(QChar('\n'));
        }
    }
    return text;
}

} // namespace Hex
