/*
 * A bounds-checked little-endian cursor over a byte array that it only references, so the array
 * must outlive the reader. Each read calls require() first and then advances the offset by the
 * bytes consumed.
 */
#include "DXPTPByteReader.h"

#include <QtEndian>

DXPTPByteReader::DXPTPByteReader(const QByteArray& data, qsizetype offset) : m_data(data), m_offset(offset) {}

// A negative or past-end offset leaves nothing to read.
qsizetype DXPTPByteReader::remaining() const {
    return m_offset >= m_data.size() || m_offset < 0 ? 0 : m_data.size() - m_offset;
}

// A negative offset throws even for a length of 0.
void DXPTPByteReader::require(qsizetype length) const {
    if (length < 0 || m_offset < 0 || length > remaining()) {
        throw DXPTPRangeError("PTP data: " + std::to_string(length) + " bytes at offset " + std::to_string(m_offset)
                              + " lie beyond the end of " + std::to_string(m_data.size()) + " bytes");
    }
}

uint8_t DXPTPByteReader::readUInt8() {
    require(1);
    return uint8_t(m_data[m_offset++]);
}

uint16_t DXPTPByteReader::readUInt16() {
    require(2);
    const uint16_t value = qFromLittleEndian<quint16>(m_data.constData() + m_offset);
    m_offset += 2;
    return value;
}

uint32_t DXPTPByteReader::readUInt32() {
    require(4);
    const uint32_t value = qFromLittleEndian<quint32>(m_data.constData() + m_offset);
    m_offset += 4;
    return value;
}

uint64_t DXPTPByteReader::readUInt64() {
    require(8);
    const uint64_t value = qFromLittleEndian<quint64>(m_data.constData() + m_offset);
    m_offset += 8;
    return value;
}

uint32_t DXPTPByteReader::readCount(qsizetype elementWidth) {
    const uint32_t count = readUInt32();
    // Dividing instead of multiplying avoids overflow: with 10 bytes left and a width of 4, at
    // most 2 elements fit, so a count of 3 throws. A width of 0 or less skips the check.
    if (elementWidth > 0 && qsizetype(count) > remaining() / elementWidth) {
        throw DXPTPRangeError("PTP data: an array of " + std::to_string(count) + " elements at offset "
                              + std::to_string(m_offset) + " does not fit into the remaining "
                              + std::to_string(remaining()) + " bytes");
    }
    return count;
}
