/*
 * Decodes a Canon event list into a table keyed first by event type and then by each record's
 * argument, and prints that table. parse() walks size-prefixed records until it meets a zero type
 * or too few bytes remain. Property-value and available-list records have their payload decoded by
 * content, as a number, a list, text or raw bytes, through propValueChanged() and
 * availListChanged(). Other records keep their raw bytes, or a null marker when they have no
 * payload. summaryString() reads only that table and prints each value according to its stored
 * type.
 */
#include "DXPTPCanonEventData.h"

#include "DXPTPByteReader.h"
#include "DXPTPCodeConverter.h"
#include "DXPTPConsole.h"
#include "Hex.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

// There is no bounds check here, so each caller must keep offset + 4 within the array.
uint32_t wordAt(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Text up to the first zero byte (or the end of the payload, never past it); none when the
// bytes are not UTF-8.
std::optional<QString> utf8Text(const QByteArray& payload) {
    const qsizetype zero = payload.indexOf('\0');
    const QByteArray bytes = zero < 0 ? payload : payload.left(zero);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The list form of a property value: uint32 entry count, then per entry a uint32 size
// (its own 4 bytes included) and size/4 - 1 uint32 values. The camera's count and sizes are
// checked against the bytes that remain, so a malformed list costs at most one pass over its
// own bytes; none when the entries do not fill the payload exactly.
std::optional<QVariantList> listForm(const QByteArray& payload) {
    // Callers pass at least 8 bytes, so reading the count at 0 is in range. For example, 16 bytes
    // holding count 1 and one entry of size 12 give one entry of two numbers and end exactly at
    // byte 16.
    const qsizetype length = payload.size();
    const uint32_t count = wordAt(payload, 0);
    qsizetype offset = 4;
    // Every entry holds at least its 4-byte size word, so a larger count cannot fit and is
    // rejected before any entry is read.
    if (count > uint32_t((length - offset) / 4)) {
        return std::nullopt;
    }
    QVariantList entries;
    for (uint32_t i = 0; i < count; ++i) {
        if (length - offset < 4) {
            return std::nullopt;
        }
        const uint32_t size = wordAt(payload, offset);
        if (size == 0) {
            continue; // an empty entry: nothing to read, and the count already bounds the loop
        }
        // A size must cover its own word, consist of whole words and stay inside what is left,
        // which also keeps every wordAt call below in range.
        if (size < 4 || size % 4 != 0 || size > uint32_t(length - offset)) {
            return std::nullopt;
        }
        QVariantList values;
        for (qsizetype at = offset + 4; at < offset + qsizetype(size); at += 4) {
            values.append(QVariant::fromValue(uint(wordAt(payload, at))));
        }
        entries.append(QVariant(values));
        offset += size;
    }
    if (offset != length) {
        return std::nullopt;
    }
    return entries;
}

QString hex8(uint32_t value) { return QStringLiteral("%1").arg(value, 8, 16, QChar('0')); }

} // namespace

std::shared_ptr<DXPTPCanonEventData> DXPTPCanonEventData::eventListWithData(const QByteArray& data) {
    return wrapperWithData<DXPTPCanonEventData>(data);
}

// Only a value holding std::nullptr_t counts as null; an empty default QVariant does not.
bool DXPTPCanonEventData::isNullValue(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

void DXPTPCanonEventData::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    qsizetype offset = 0;
    // The walk ends when fewer than 9 bytes remain, so a last record of exactly 8 bytes is not
    // read.
    while (data.size() - offset >= 9) {
        reader.setOffset(offset);
        const uint32_t size = reader.readUInt32();
        const uint32_t type = reader.readUInt32();
        // Size 8 is a bare header with argument 0. Sizes 9 to 11 would split the argument word, so
        // only 8, or 12 and up, are accepted.
        if (size != 8 && size < 12) {
            throw DXPTPRangeError("Canon event list: record size below its header");
        }
        if (size > uint32_t(data.size() - offset)) {
            throw DXPTPRangeError("Canon event list: record beyond the end of the list");
        }
        if (type == 0) {
            break;
        }
        const uint32_t argument = size >= 12 ? reader.readUInt32() : 0;
        const QByteArray payload = size > 12 ? data.mid(offset + 12, size - 12) : QByteArray();
        // The offset is advanced before decoding, so the continue below still moves on to the next
        // record.
        offset += size;

        QVariant value;
        if (type == kPropValueChanged || type == kAvailListChanged) {
            if (payload.isEmpty()) {
                continue;
            }
            value = type == kPropValueChanged ? propValueChanged(payload) : availListChanged(payload);
        } else {
            // A 12-byte record carries only its header and argument, so it stores the null marker.
            value = payload.isEmpty() ? nullValue() : QVariant(payload);
        }
        m_eventDict[type].insert(argument, value);
    }
}

// The checks run in this order: under 4 bytes, try text; exactly 4, a number; a first word equal
// to the length (for example 12 bytes starting with 12), raw bytes; 8 or more, a well-formed list;
// then text; otherwise raw bytes with a log line.
QVariant DXPTPCanonEventData::propValueChanged(const QByteArray& payload) {
    const qsizetype length = payload.size();
    if (length < 4) {
        const auto text = utf8Text(payload);
        return text ? QVariant(*text) : QVariant(payload);
    }
    const uint32_t first = wordAt(payload, 0);
    if (length == 4) {
        return QVariant::fromValue(uint(first));
    }
    if (first == uint32_t(length)) {
        return QVariant(payload);
    }
    if (length >= 8) {
        if (auto list = listForm(payload)) {
            return QVariant(*list);
        }
    }
    if (const auto text = utf8Text(payload)) {
        return QVariant(*text);
    }
    DXPTPConsoleLog(QStringLiteral("Unknown PropValueChanged data format: %1").arg(hex8(first)));
    return QVariant(payload);
}

QVariant DXPTPCanonEventData::availListChanged(const QByteArray& payload) {
    const qsizetype length = payload.size();
    QByteArray padded = payload;
    padded.append(QByteArray(std::max<qsizetype>(0, 4 - length), '\0'));
    const uint32_t kind = wordAt(padded, 0);
    // Kind 3 carries a count at byte 4 and values from byte 8. With 16 bytes, a count of 2 gives
    // two numbers, while a count of 3 would need 20 bytes and stays raw. Bytes past the last value
    // are ignored.
    if (kind == 3 && length >= 8) {
        const uint32_t count = wordAt(payload, 4);
        // The count comes from the camera: a list that does not fit stays raw bytes.
        if (count <= uint32_t((length - 8) / 4)) {
            QVariantList values;
            for (uint32_t i = 0; i < count; ++i) {
                values.append(QVariant::fromValue(uint(wordAt(payload, 8 + 4 * qsizetype(i)))));
            }
            return QVariant(values);
        }
        return QVariant(payload);
    }
    // Kinds 1, 3 and 7 pass silently. Every result other than a kind-3 list is the unpadded
    // payload.
    if (kind != 1 && kind != 3 && kind != 7) {
        DXPTPConsoleLog(QStringLiteral("Unknown AvailListChanged data type: %1").arg(hex8(kind)));
    }
    return QVariant(payload);
}

QString DXPTPCanonEventData::summaryString() const {
    const DXPTPCodeConverter& events = DXPTPCodeConverter::converterForEventCodes();
    const DXPTPCodeConverter& properties = DXPTPCodeConverter::converterForPropertyCodes();
    const DXPTPDeviceInfo* info = deviceInfo().get();
    QString text;
    for (auto type = m_eventDict.cbegin(); type != m_eventDict.cend(); ++type) {
        // Event types and property codes are truncated to 16 bits for naming, so 0x00010005 is
        // named as 0x0005.
        text += QStringLiteral("\n\nEvent:\t%1\n").arg(events.nameForCode(uint16_t(type.key()), info));
        for (auto entry = type->cbegin(); entry != type->cend(); ++entry) {
            const uint32_t code = entry.key();
            const QVariant& value = entry.value();
            // Upper-casing also turns the prefix into 0X, which replace() restores to 0x. Only
            // string values are printed with the lower-case form.
            const QString upper = QStringLiteral("0x%1").arg(code, 8, 16, QChar('0')).toUpper().replace("0X", "0x");
            const QString lower = QStringLiteral("0x%1").arg(code, 8, 16, QChar('0'));
            const QString name = properties.nameForCode(uint16_t(code), info);
            if (isNullValue(value)) {
                text += QStringLiteral("\tEvent Value:\t%1\n").arg(upper);
            } else if (value.metaType() == QMetaType::fromType<uint>()) {
                text += QStringLiteral("\tProperty Code:\t%1\tProperty:\t%2\tNumber value:\t%3\n")
                            .arg(upper, name)
                            .arg(qlonglong(value.toUInt()), 8);
            } else if (value.metaType() == QMetaType::fromType<QByteArray>()) {
                text += QStringLiteral("\tProperty Code:\t%1\tProperty:\t%2\n\tData Value:\n%3\n")
                            .arg(upper, name, Hex::hexString(value.toByteArray()));
            } else if (value.metaType() == QMetaType::fromType<QString>()) {
                text += QStringLiteral("\tProperty Code:\t%1\tProperty:\t%2\tString Value:\t%3\n")
                            .arg(lower, name, value.toString());
            } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
                text += QStringLiteral("\tProperty Code:\t%1\tProperty:\t%2\n\tArray Values:\n").arg(upper, name);
                const QVariantList list = value.toList();
                QList<uint> numbers;
                bool nested = false;
                // Lists of lists from listForm are flattened in order. A flat list, as from
                // availListChanged, is sorted ascending first. Each number is printed
                // right-aligned in 12 columns.
                for (const QVariant& item : list) {
                    if (item.metaType() == QMetaType::fromType<QVariantList>()) {
                        nested = true;
                        for (const QVariant& inner : item.toList()) {
                            numbers.append(inner.toUInt());
                        }
                    } else {
                        numbers.append(item.toUInt());
                    }
                }
                if (!nested) {
                    std::sort(numbers.begin(), numbers.end());
                }
                for (uint number : numbers) {
                    text += QStringLiteral("\t\t%1\n").arg(qlonglong(number), 12);
                }
            } else {
                text += QStringLiteral("\tProperty Code:\t%1\tProperty:\t%2\tUnknown Value:\n%3\n")
                            .arg(upper, name, value.toString());
            }
        }
    }
    return text;
}
