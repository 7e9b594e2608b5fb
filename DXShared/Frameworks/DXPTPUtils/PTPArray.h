#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// Counted PTP arrays (uint32 element count, then the elements). Each decoder reads the array
// at `offset`, advances `offset` past it and throws DXPTPRangeError when the count or an
// element lies beyond the end of the data; the count is checked against the remaining bytes
// before anything is reserved.
namespace PTPArray {

QList<uint32_t> arrayFromUInt16PTPData(const QByteArray& data, qsizetype& offset);
QList<uint32_t> arrayFromUInt32PTPData(const QByteArray& data, qsizetype& offset);
// The same, sorted ascending.
QList<uint32_t> sortedArrayFromUInt16PTPData(const QByteArray& data, qsizetype& offset);
QList<uint32_t> sortedArrayFromUInt32PTPData(const QByteArray& data, qsizetype& offset);

} // namespace PTPArray
