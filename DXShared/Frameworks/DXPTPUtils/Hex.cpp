#include "Hex.h"

namespace Hex {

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
    return 0;
}
} // namespace

QByteArray dataWithHexString(const QString& text) {
    const QString even = text.size() % 2 ? QStringLiteral("0") + text : text;
    QByteArray data;
    data.reserve(even.size() / 2);
    for (qsizetype i = 0; i + 1 < even.size(); i += 2) {
        data.append(char(nibble(even[i]) << 4 | nibble(even[i + 1])));
    }
    return data;
}

QString hexString(const QByteArray& data) {
    static const char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(data.size() * 2 + data.size() / 4 + data.size() / 32 + 1);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = uint8_t(data[i]);
        text.append(QChar(digits[byte >> 4]));
        text.append(QChar(digits[byte & 0x0F]));
        if (i % 4 == 3) {
            text.append(QChar(' '));
        }
        if (i % 32 == 31) {
            text.append(QChar('\n'));
        }
    }
    return text;
}

} // namespace Hex
