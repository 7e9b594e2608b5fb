/*
 * Runs the packet state machine. Each didRead consumes the bytes announced in m_next and sets the
 * next read. Ordinary packets read body and payload in one go. Forced packets read their body
 * first to learn the content type, then read either the whole payload or, for a captured picture,
 * pieces that report progress. Header bytes are kept and rejoined, so every delivered packet
 * starts with its 12-byte header.
 */
#include "OCPPacketReader.h"

#include "OCPConstants.h"
#include "OCPUtils.h"

#include <algorithm>

OCPPacketReader::OCPPacketReader(Events events, Limits limits) : m_events(std::move(events)), m_limits(limits) {}

// Partial data is cleared along with the header, so bytes of an abandoned packet never prefix the
// next one.
void OCPPacketReader::reset() {
    m_header = {};
    m_headerBytes.clear();
    m_incrementalData.clear();
    m_skipRemaining = 0;
    readHeaderNext();
}

void OCPPacketReader::readHeaderNext() { m_next = {OCPPacketHeader::kSize, TagHeader}; }

void OCPPacketReader::deliver(const QByteArray& packet) {
    if (m_events.packet) {
        m_events.packet(packet);
    }
}

// Example: a forced packet with an empty body and no payload. The header step asks for 0 body
// bytes, the loop runs the body step at once with no data, that step delivers the 12 header bytes
// alone, and the next read is a header.
OCPPacketReader::Result OCPPacketReader::didRead(const QByteArray& data, int tag) {
    Result r = step(data, tag);
    // Zero-length steps complete at once, as if their read had returned no bytes.
    while (r == Result::Continue && m_next.length == 0) {
        r = step(QByteArray(), m_next.tag);
    }
    return r;
}

OCPPacketReader::Result OCPPacketReader::step(const QByteArray& data, int tag) {
    // The tag handed back picks the step, not m_next.tag, and an unknown tag changes nothing.
    switch (tag) {
    case TagHeader: {
        m_header = OCPPacketHeader::fromBytes(data);
        m_headerBytes = data.left(OCPPacketHeader::kSize);
        // Checked before the skip decision, so a packet that would be skipped is still refused
        // when its lengths are too large.
        if (m_header.plistLength > m_limits.maxBodyLength || m_header.payloadLength > m_limits.maxPayloadLength) {
            return Result::LimitExceeded;
        }
        if (m_header.version > OCPHeaderProtocolVersion || m_header.packetType == OCPPacketTypeSkipped) {
            // contentLength is 64-bit and each read is capped at 81920 bytes, so a skipped packet
            // of any size is consumed in bounded pieces.
            m_skipRemaining = m_header.contentLength();
            m_next = {std::uint32_t(std::min<std::uint64_t>(m_skipRemaining, kCapturePieceLength)), TagSkip};
        } else if (m_header.packetType == OCPPacketTypeForced) {
            m_next = {m_header.plistLength, TagForcedBody};
        } else {
            // Both limits together stay far below 4 GiB.
            m_next = {std::uint32_t(m_header.contentLength()), TagBodyAndPayload};
        }
        return Result::Continue;
    }
    case TagBodyAndPayload:
        deliver(m_headerBytes + data);
        readHeaderNext();
        return Result::Continue;
    case TagForcedBody: {
        // The header bytes stay in front, so plistFromData can use the header's lengths on the
        // same buffer and the delivered packet is complete.
        m_incrementalData = m_headerBytes + data;
        const QVariantMap body = OCPUtils::plistFromData(m_incrementalData, m_header);
        const int contentType = body.value(kOCPBodyContentType).toInt();
        if (m_header.payloadLength == 0) {
            const QByteArray packet = std::move(m_incrementalData);
            m_incrementalData.clear();
            deliver(packet);
            readHeaderNext();
        } else if (contentType == OCPContentTypeCaptureImage) {
            // Room for header, body and payload is reserved once, so the pieces append without
            // regrowing.
            m_incrementalData.reserve(qsizetype(OCPPacketHeader::kSize + m_header.contentLength()));
            m_next = {std::min(m_header.payloadLength, kCapturePieceLength), TagCapturePiece};
        } else {
            m_next = {m_header.payloadLength, TagForcedPayload};
        }
        return Result::Continue;
    }
    case TagCapturePiece: {
        m_incrementalData += data;
        // Example: body 500, payload 200000, total 200512. After the body, 512 bytes are held. The
        // first 81920-byte piece brings 82432 and reports about 0.41. The second brings 164352 and
        // asks for the last 36160 bytes without reporting. The third completes the packet, which
        // is delivered before captureFinished fires.
        const std::uint64_t total = OCPPacketHeader::kSize + m_header.contentLength();
        const std::uint64_t received = std::uint64_t(m_incrementalData.size());
        // A read longer than asked leaves nothing remaining and completes the packet instead of
        // underflowing.
        const std::uint64_t remaining = total > received ? total - received : 0;
        if (remaining >= kCapturePieceLength) {
            if (m_events.captureProgress) {
                m_events.captureProgress(float(double(received) / double(total)));
            }
            m_next = {kCapturePieceLength, TagCapturePiece};
        } else if (remaining == 0) {
            const QByteArray packet = std::move(m_incrementalData);
            m_incrementalData.clear();
            deliver(packet);
            if (m_events.captureFinished) {
                m_events.captureFinished();
            }
            readHeaderNext();
        } else {
            m_next = {std::uint32_t(remaining), TagCapturePiece};
        }
        return Result::Continue;
    }
    case TagForcedPayload: {
        QByteArray packet = std::move(m_incrementalData);
        m_incrementalData.clear();
        packet += data;
        deliver(packet);
        readHeaderNext();
        return Result::Continue;
    }
    case TagSkip:
        // min keeps the counter from wrapping when a read returns more than remains.
        m_skipRemaining -= std::min<std::uint64_t>(m_skipRemaining, std::uint64_t(data.size()));
        if (m_skipRemaining > 0) {
            m_next = {std::uint32_t(std::min<std::uint64_t>(m_skipRemaining, kCapturePieceLength)), TagSkip};
        } else {
            readHeaderNext();
        }
        return Result::Continue;
    default:
        return Result::Continue;
    }
}
