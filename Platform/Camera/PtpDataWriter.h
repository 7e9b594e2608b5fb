#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace platform {

// Writes PTP data phases: little-endian integers, PTP strings (uint8 count of UTF-16 units
// including the terminating zero) and counted arrays. The simulated camera builds its
// datasets with it.
class PtpDataWriter {
public:
    PtpDataWriter& u8(uint8_t value);
    PtpDataWriter& u16(uint16_t value);
    PtpDataWriter& u32(uint32_t value);
    PtpDataWriter& u64(uint64_t value);
    // An empty text is written as the single count byte 0. Longer texts are cut at 254 units.
    PtpDataWriter& string(const QString& text);
    PtpDataWriter& u16Array(const QList<uint16_t>& values);
    PtpDataWriter& u32Array(const QList<uint32_t>& values);
    PtpDataWriter& bytes(const QByteArray& raw);

    const QByteArray& data() const { return m_data; }

    // A whole container block: length, type, code, transaction id, then the payload.
    static QByteArray container(uint16_t type, uint16_t code, uint32_t transactionID, const QByteArray& payload);
    static QByteArray container(uint16_t type, uint16_t code, uint32_t transactionID,
                                const QList<uint32_t>& parameters);

private:
    QByteArray m_data;
};

} // namespace platform
