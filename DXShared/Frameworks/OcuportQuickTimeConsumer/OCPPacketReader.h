#pragma once

#include "OCPPacketHeader.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

// Bounds of one packet from a peer.
struct OCPPacketReaderLimits {
    std::uint32_t maxBodyLength = 1u << 20;     // archived dictionaries are a few KiB
    std::uint32_t maxPayloadLength = 64u << 20; // a full-resolution PNG fits easily
};

// Turns the byte stream of a camera connection into whole packets. It says how many bytes
// to read next and with which tag; the owner reads exactly that many and hands them back
// with the tag. Packets of a newer version or of type 0 are skipped; the payload of a
// captured picture is read in pieces of 80 KiB so that progress can be shown.
//
// Every length comes from the peer, so the reader refuses a header whose body or payload
// is larger than its limits (the connection is then to be closed) and never asks for more
// than those limits at once; skipped packets are read in pieces too.
class OCPPacketReader {
public:
    enum Tag : int {
        TagHeader = 1,
        TagBodyAndPayload = 2,
        TagForcedBody = 3,
        TagCapturePiece = 4,
        TagForcedPayload = 5,
        TagSkip = 6,
    };

    using Limits = OCPPacketReaderLimits;

    static constexpr std::uint32_t kCapturePieceLength = 81920;

    struct Read {
        std::uint32_t length = 0;
        int tag = 0;
    };

    // What the reader reports besides the next read.
    struct Events {
        std::function<void(const QByteArray& packet)> packet;
        // A piece of a captured picture arrived: received ÷ total so far.
        std::function<void(float progress)> captureProgress;
        std::function<void()> captureFinished;
    };

    enum class Result { Continue, LimitExceeded };

    explicit OCPPacketReader(Events events, Limits limits = {});

    // Forgets any packet in progress; the next read is a header.
    void reset();
    Read nextRead() const { return m_next; }

    // The bytes of the read just asked for (exactly nextRead().length of them, with its tag).
    // Steps that need no bytes (empty bodies or payloads) are taken at once, so nextRead()
    // afterwards never asks for zero bytes.
    Result didRead(const QByteArray& data, int tag);

    // True between packets: nothing of the next packet has been asked for beyond its header.
    bool isAtPacketBoundary() const { return m_next.tag == TagHeader; }

    // The header of the packet being read.
    const OCPPacketHeader& lastReceivedHeader() const { return m_header; }

private:
    Result step(const QByteArray& data, int tag);
    void readHeaderNext();
    void deliver(const QByteArray& packet);

    Events m_events;
    Limits m_limits;
    Read m_next{OCPPacketHeader::kSize, TagHeader};
    OCPPacketHeader m_header;
    QByteArray m_headerBytes;
    QByteArray m_incrementalData;
    std::uint64_t m_skipRemaining = 0;
};
