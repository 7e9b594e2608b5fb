#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A PTP container block: uint32 length (header included), uint16 type, uint16 code,
// uint32 transaction id, then the payload; all little-endian.
class DXPTPGenericContainer {
public:
    virtual ~DXPTPGenericContainer();

    virtual uint32_t length() const { return m_length; }
    virtual void setLength(uint32_t length) { m_length = length; }
    uint16_t type() const { return m_type; }
    void setType(uint16_t type) { m_type = type; }
    uint16_t code() const { return m_code; }
    void setCode(uint16_t code) { m_code = code; }
    // The library never sets it on commands (the transport stamps it), so commands carry 0.
    uint32_t transactionID() const { return m_transactionID; }
    void setTransactionID(uint32_t transactionID) { m_transactionID = transactionID; }

    // The encoded block: length, type, code, transaction id, then payloadData().
    virtual QByteArray containerData() const;
    virtual QByteArray payloadData() const = 0;

    // 0 "Unknown", 1 "Command Block", 2 "Data Block", 3 "Response Block", 4 "Event Block",
    // anything else "Reserved".
    static QString stringForContainerType(uint16_t type);

protected:
    DXPTPGenericContainer() = default;
    DXPTPGenericContainer(const DXPTPGenericContainer&) = default;
    DXPTPGenericContainer& operator=(const DXPTPGenericContainer&) = default;

private:
    uint32_t m_length = 0;
    uint16_t m_type = 0;
    uint16_t m_code = 0;
    uint32_t m_transactionID = 0;
};
