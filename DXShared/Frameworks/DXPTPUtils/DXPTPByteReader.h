#pragma once

#include <QByteArray>

#include <cstdint>
#include <stdexcept>

// Thrown when a field of camera data lies beyond the end of the bytes. Parsers of camera
// data catch it and report a clear failure instead of reading past the buffer.
class DXPTPRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A little-endian read cursor over camera bytes. Every read checks the remaining length
// first and throws DXPTPRangeError instead of reading past the end.
class DXPTPByteReader {
public:
    explicit DXPTPByteReader(const QByteArray& data, qsizetype offset = 0);

    uint8_t readUInt8();
    uint16_t readUInt16();
    uint32_t readUInt32();
    uint64_t readUInt64();
    // Reads a uint32 element count and checks that count x width bytes remain, so that a
    // count sent by the camera never makes us reserve memory the data cannot fill.
    uint32_t readCount(qsizetype elementWidth);

    qsizetype offset() const { return m_offset; }
    void setOffset(qsizetype offset) { m_offset = offset; }
    qsizetype remaining() const;
    const QByteArray& data() const { return m_data; }

    // Throws unless `length` bytes remain.
    void require(qsizetype length) const;

private:
    const QByteArray& m_data;
    qsizetype m_offset;
};
