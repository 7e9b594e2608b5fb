/*
 * Builds one wire packet. The body dictionary is archived, its length and the payload's length go
 * into a 12-byte header, and header, body and payload are joined. If a delegate is set, exactly
 * one callback reports either the packet or the failure, on the thread that runs main().
 */
#include "OCPPacketEncodingOperation.h"

#include "KeyedArchive.h"
#include "OCPConstants.h"
#include "OCPPacketHeader.h"

#include <limits>

OCPPacketEncodingOperationDelegate::~OCPPacketEncodingOperationDelegate() = default;

OCPPacketEncodingOperation::OCPPacketEncodingOperation(QVariantMap body, QByteArray data, std::uint8_t packetType,
                                                       QStringList destinationIdentifier)
    : m_body(std::move(body)), m_data(std::move(data)), m_packetType(packetType),
      m_destinationIdentifier(std::move(destinationIdentifier)) {}

void OCPPacketEncodingOperation::main() {
    platform::Error error;
    m_bodyData = platform::KeyedArchive::archivedData(m_body, platform::KeyedArchive::ClassNames::Immutable, &error);
    m_payloadData = m_data;
    // Both lengths travel as unsigned 32-bit fields, so a body or payload above 4294967295 bytes
    // cannot be described and fails instead of being truncated.
    constexpr qsizetype maxLength = std::numeric_limits<std::uint32_t>::max();
    // An empty archive counts as a failure. The error passed on is whatever archiving left in it.
    if (m_bodyData.isEmpty() || m_bodyData.size() > maxLength || m_payloadData.size() > maxLength) {
        if (m_delegate) {
            m_delegate->packetEncodingOperationFailedEncoding(this, error);
        }
        return;
    }
    OCPPacketHeader header;
    header.version = OCPHeaderProtocolVersion;
    header.packetType = m_packetType;
    header.plistLength = std::uint32_t(m_bodyData.size());
    header.payloadLength = std::uint32_t(m_payloadData.size());
    QByteArray packet;
    // Example: a 300-byte body and a 5000-byte payload give a 5312-byte packet, allocated once.
    packet.reserve(OCPPacketHeader::kSize + m_bodyData.size() + m_payloadData.size());
    packet += header.bytes();
    packet += m_bodyData;
    packet += m_payloadData;
    if (m_delegate) {
        m_delegate->packetEncodingOperationDidOutputData(this, packet, m_destinationIdentifier);
    }
}
