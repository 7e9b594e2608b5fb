#include "OcuportHex.h"

namespace OcuportHex {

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
    QByteArray out;
    out.reserve(even.size() / 2);
    for (qsizetype i = 0; i < even.size(); i += 2) {
        out.append(static_cast<char>(nibble(even.at(i)) << 4 | nibble(even.at(i + 1))));
    }
    return out;
}

QString hexString(const QByteArray& data) {
    return QString::fromLatin1(data.toHex());
}

} // namespace OcuportHex
