#pragma once

#include <QByteArray>

#include <cstdint>

// The 12 bytes in front of every packet: version, packet type, two bytes of padding, then
// the body length and the payload length, both big-endian 32-bit. In memory the lengths
// are kept in host order; bytes() and fromBytes() convert.
struct OCPPacketHeader {
    static constexpr int kSize = 12;

    std::uint8_t version = 0;
    std::uint8_t packetType = 0;
    std::uint32_t plistLength = 0;
    std::uint32_t payloadLength = 0;

    // The header of the first 12 bytes; a zero header for fewer bytes.
    static OCPPacketHeader fromBytes(const QByteArray& data);
    QByteArray bytes() const;

    // Body plus payload, in 64 bits: the sum of two 32-bit lengths does not fit in 32.
    std::uint64_t contentLength() const { return std::uint64_t(plistLength) + payloadLength; }

    bool operator==(const OCPPacketHeader&) const = default;
};
