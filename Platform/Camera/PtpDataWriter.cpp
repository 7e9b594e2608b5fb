/*
 * Builds PTP byte blocks by appending to one QByteArray: each method adds its field little-endian
 * and returns the writer so calls chain, and container() puts the 12-byte header in front of a
 * payload.
 */
#include "PtpDataWriter.h"

#include <QtEndian>

namespace platform {

namespace {
template <typename T>
void appendLittleEndian(QByteArray& data, T value) {
    char buffer[sizeof(T)];
    qToLittleEndian<T>(value, buffer);
    data.append(buffer, sizeof(T));
}
} // namespace

PtpDataWriter& PtpDataWriter::u8(uint8_t value) {
    m_data.append(char(value));
    return *this;
}

PtpDataWriter& PtpDataWriter::u16(uint16_t value) {
    appendLittleEndian<quint16>(m_data, value);
    return *this;
}

PtpDataWriter& PtpDataWriter::u32(uint32_t value) {
    appendLittleEndian<quint32>(m_data, value);
    return *this;
}

PtpDataWriter& PtpDataWriter::u64(uint64_t value) {
    appendLittleEndian<quint64>(m_data, value);
    return *this;
}

PtpDataWriter& PtpDataWriter::string(const QString& text) {
    if (text.isEmpty()) {
        return u8(0);
    }
    // 254 units plus the terminating zero keep the count within one byte at 255; "AB" becomes
    // count 3, its two units and a zero unit, 7 bytes in all.
    const QString cut = text.left(254);
    u8(uint8_t(cut.size() + 1));
    for (QChar c : cut) {
        u16(c.unicode());
    }
    return u16(0);
}

PtpDataWriter& PtpDataWriter::u16Array(const QList<uint16_t>& values) {
    // The prefix is a uint32 element count, not a byte length.
    u32(uint32_t(values.size()));
    for (uint16_t v : values) {
        u16(v);
    }
    return *this;
}

PtpDataWriter& PtpDataWriter::u32Array(const QList<uint32_t>& values) {
    u32(uint32_t(values.size()));
    for (uint32_t v : values) {
        u32(v);
    }
    return *this;
}

PtpDataWriter& PtpDataWriter::bytes(const QByteArray& raw) {
    m_data.append(raw);
    return *this;
}

QByteArray PtpDataWriter::container(uint16_t type, uint16_t code, uint32_t transactionID, const QByteArray& payload) {
    PtpDataWriter w;
    // The length counts the header itself: a payload of two uint32 parameters gives 20.
    w.u32(uint32_t(12 + payload.size())).u16(type).u16(code).u32(transactionID).bytes(payload);
    return w.data();
}

QByteArray PtpDataWriter::container(uint16_t type, uint16_t code, uint32_t transactionID,
                                    const QList<uint32_t>& parameters) {
    PtpDataWriter payload;
    for (uint32_t p : parameters) {
        payload.u32(p);
    }
    return container(type, code, transactionID, payload.data());
}

} // namespace platform
