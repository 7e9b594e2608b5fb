/*
 * Turns hexadecimal text into bytes by combining two per-character nibbles into each byte. For
 * example, "abc" is padded to "0abc" and gives the bytes 0x0a and 0xbc.
 */
#include "HexText.h"

namespace platform {

namespace {
int nibble(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    // Returning 0 instead of failing is why "g1" decodes to 0x01.
    return 0;
}
} // namespace

QByteArray bytesFromLenientHex(const QString& text) {
    const QString even = text.size() % 2 ? QStringLiteral("0") + text : text;
    QByteArray data;
    data.reserve(even.size() / 2);
    for (qsizetype i = 0; i + 1 < even.size(); i += 2) {
        data.append(char(nibble(even[i]) << 4 | nibble(even[i + 1])));
    }
    return data;
}

} // namespace platform
