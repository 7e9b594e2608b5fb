/*
 * Reads counted PTP arrays of 16- or 32-bit elements into uint32 lists. All four public decoders
 * share readArray and differ only in element width and in whether std::sort orders the result.
 */
#include "PTPArray.h"

#include "DXPTPByteReader.h"

#include <algorithm>

namespace PTPArray {

namespace {
QList<uint32_t> readArray(const QByteArray& data, qsizetype& offset, qsizetype width) {
    DXPTPByteReader reader(data, offset);
    const uint32_t count = reader.readCount(width);
    QList<uint32_t> values;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // 16-bit elements are zero-extended, so 0xFFFF becomes 65535.
        values.append(width == 2 ? reader.readUInt16() : reader.readUInt32());
    }
    // The caller's offset moves only after every element was read, so a throw leaves it where it
    // was.
    offset = reader.offset();
    return values;
}
} // namespace

QList<uint32_t> arrayFromUInt16PTPData(const QByteArray& data, qsizetype& offset) { return readArray(data, offset, 2); }

QList<uint32_t> arrayFromUInt32PTPData(const QByteArray& data, qsizetype& offset) { return readArray(data, offset, 4); }

QList<uint32_t> sortedArrayFromUInt16PTPData(const QByteArray& data, qsizetype& offset) {
    QList<uint32_t> values = readArray(data, offset, 2);
    std::sort(values.begin(), values.end());
    return values;
}

QList<uint32_t> sortedArrayFromUInt32PTPData(const QByteArray& data, qsizetype& offset) {
    QList<uint32_t> values = readArray(data, offset, 4);
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace PTPArray
