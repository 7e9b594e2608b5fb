/*
 * Turns PTP byte data into text: counted UTF-16 strings, ASCII property values, and code lists
 * with optional names from a DXPTPCodeConverter.
 */
#include "PTPString.h"

#include "DXPTPCodeConverter.h"

namespace PTPString {

namespace {
QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only Other_Control characters are stripped, such as the counted terminating zero, and only
    // at the ends; control characters inside the text stay.
    while (begin < end && text[begin].category() == QChar::Other_Control) {
        ++begin;
    }
    while (end > begin && text[end - 1].category() == QChar::Other_Control) {
        --end;
    }
    return text.mid(begin, end - begin);
}
} // namespace

QString stringWithPTPData(const QByteArray& data, qsizetype& offset) {
    const QString none = QStringLiteral("-");
    if (offset < 0 || offset >= data.size()) {
        return none;
    }
    // The count byte is consumed even when it is zero, so an empty string still advances offset by
    // 1.
    const int count = uint8_t(data[offset]);
    offset += 1;
    if (count == 0) {
        return none;
    }
    const qsizetype bytes = 2 * qsizetype(count);
    QString text = none;
    // The units must fit: a count of 3 read at offset 0 needs bytes 1 to 6, so at least 7 bytes of
    // data.
    if (offset + bytes <= data.size()) {
        QString decoded;
        decoded.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + offset + 2 * i);
            decoded.append(QChar(char16_t(p[0] | p[1] << 8)));
        }
        text = trimControls(decoded);
    }
    // Offset advances by the declared length even when the text did not fit, so it may pass the
    // end; the next call then returns "-".
    offset += bytes;
    return text;
}

QString stringWithPTPEnumerationData(const QByteArray& data) {
    QByteArray ascii = data;
    ascii.replace('\0', QByteArray());
    ascii.replace('\n', QByteArray());
    return QString::fromLatin1(ascii);
}

QString stringFromArray(const QList<uint32_t>& codes, const QString& title, const DXPTPCodeConverter* converter,
                        const DXPTPDeviceInfo* deviceInfo) {
    QString text = title + QStringLiteral(":\n{\n");
    for (uint32_t code : codes) {
        if (converter) {
            text += QStringLiteral("\t%1,\n").arg(converter->nameForCode(uint16_t(code), deviceInfo));
        } else {
            text += QStringLiteral("\t0x%1,\n").arg(code, 8, 16, QChar('0'));
        }
    }
    return text + QStringLiteral("}\n");
}

} // namespace PTPString
