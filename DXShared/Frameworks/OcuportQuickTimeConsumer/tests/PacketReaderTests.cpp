// The reader's state machine: which reads it asks for and which packets come out.
#include "OCPConstants.h"
#include "OCPPacketReader.h"
#include "OCPUtils.h"

#include <gtest/gtest.h>

namespace {

// Feeds a byte stream to a reader exactly as a socket would: the asked length, then the next.
struct Feeder {
    // Both constructors give the reader callbacks that capture this: they collect packets and
    // progress values and count finished calls.
    Feeder() : reader(events()) {}
    explicit Feeder(OCPPacketReader::Limits limits) : reader(events(), limits) {}

    OCPPacketReader::Events events() {
        return {[this](const QByteArray& p) { packets.append(p); }, [this](float f) { progress.append(f); },
                [this] { ++finished; }};
    }

    // Returns false when the reader refused the stream.
    bool feed(const QByteArray& stream) {
        // Each turn asks the reader what to read next and hands it exactly that many bytes. When
        // fewer bytes remain, the feed stops with true and leaves the rest unread, as a socket
        // would wait.
        qsizetype pos = 0;
        for (;;) {
            const auto next = reader.nextRead();
            if (pos + qsizetype(next.length) > stream.size()) {
                return true; // waits for more
            }
            reads.append({int(next.length), next.tag});
            // A refused read ends the feed at once. The read is already recorded by then, which is
            // what the limit test counts.
            if (reader.didRead(stream.mid(pos, next.length), next.tag) == OCPPacketReader::Result::LimitExceeded) {
                return false;
            }
            pos += next.length;
        }
    }

    QList<QByteArray> packets;
    QList<float> progress;
    int finished = 0;
    QList<std::pair<int, int>> reads; // length, tag
    OCPPacketReader reader;
};

// Builds a packet whose body holds only the content type, with the given payload and packet type.
QByteArray packet(int contentType, const QByteArray& payload, std::uint8_t type) {
    return OCPUtils::dataForSendingBody({{kOCPBodyContentType, contentType}}, payload, type);
}

} // namespace

// Capture payloads are read in pieces of at most 81920 bytes; for example 300000 = 3 × 81920 +
// 54240. The progress counts 2, 0, 0 and 1 are what each payload size must report.
TEST(PacketReader, ReadsCapturedPicturesIn80KiBPiecesWithProgress) {
    struct Case {
        int payload;
        QList<int> pieces;
        int progressCount;
    };
    const QList<Case> cases{
        {300000, {81920, 81920, 81920, 54240}, 2},
        {1000, {1000}, 0},
        {81920, {81920}, 0},
        {81920 * 2, {81920, 81920}, 1},
    };
    for (const Case& c : cases) {
        Feeder f;
        const QByteArray p = packet(OCPContentTypeCaptureImage, QByteArray(c.payload, 'p'), OCPPacketTypeForced);
        ASSERT_TRUE(f.feed(p));
        QList<int> pieces;
        for (const auto& [length, tag] : f.reads) {
            if (tag == OCPPacketReader::TagCapturePiece) {
                pieces.append(length);
            }
        }
        EXPECT_EQ(pieces, c.pieces) << c.payload;
        ASSERT_EQ(f.progress.size(), c.progressCount) << c.payload;
        const double total = p.size();
        for (int i = 0; i < c.progressCount; ++i) {
            // Each expected value is the share of the whole packet received once i + 1 full pieces
            // are in: the header and body plus 81920 × (i + 1), divided by the packet size.
            const double received = p.size() - c.payload + 81920.0 * (i + 1);
            EXPECT_FLOAT_EQ(f.progress[i], float(received / total));
        }
        EXPECT_EQ(f.finished, 1);
        ASSERT_EQ(f.packets.size(), 1);
        EXPECT_EQ(f.packets[0], p);
        EXPECT_TRUE(f.reader.isAtPacketBoundary());
    }
}

TEST(PacketReader, UsesTheTagsOfEachKindOfPacket) {
    const QByteArray droppable = packet(OCPContentTypePreviewImage, "jpegbytes", OCPPacketTypeDroppable);
    const QByteArray forcedWithPayload = packet(OCPContentTypePreviewImage, "pngbytes", OCPPacketTypeForced);
    const QByteArray forcedStatus = packet(OCPContentTypeServerStatus, {}, OCPPacketTypeForced);
    Feeder f;
    ASSERT_TRUE(f.feed(droppable + forcedWithPayload + forcedStatus));
    const int b1 = int(OCPUtils::headerFromData(droppable).plistLength);
    const int b2 = int(OCPUtils::headerFromData(forcedWithPayload).plistLength);
    const int b3 = int(OCPUtils::headerFromData(forcedStatus).plistLength);
    // Headers are 12-byte reads with tag 1. The droppable packet reads its body and its 9-byte
    // payload in one tag-2 read. The forced packet reads its body with tag 3, then the 8-byte
    // "pngbytes" with tag 5. The status has no payload, so it ends after its body.
    const QList<std::pair<int, int>> expected{
        {12, 1}, {b1 + 9, 2}, {12, 1}, {b2, 3}, {8, 5}, {12, 1}, {b3, 3},
    };
    EXPECT_EQ(f.reads, expected);
    EXPECT_EQ(f.packets, (QList<QByteArray>{droppable, forcedWithPayload, forcedStatus}));
    EXPECT_EQ(f.reader.nextRead().tag, OCPPacketReader::TagHeader);
}

TEST(PacketReader, SkipsNewerVersionsAndTypeZeroWholeAndGoesOn) {
    OCPPacketHeader newer{2, 1, 70000, 100000};
    OCPPacketHeader typeZero{1, 0, 5, 0};
    const QByteArray next = packet(OCPContentTypeCaptureStatus, {}, OCPPacketTypeForced);
    Feeder f;
    // The version 2 packet has 70000 + 100000 bytes of content and the type-zero packet 5 + 0
    // bytes. Skipping both must total 170005 bytes, in pieces of at most 81920, and only the
    // packet after them is delivered.
    ASSERT_TRUE(f.feed(newer.bytes() + QByteArray(170000, 's') + typeZero.bytes() + "12345" + next));
    int skipped = 0;
    for (const auto& [length, tag] : f.reads) {
        if (tag == OCPPacketReader::TagSkip) {
            EXPECT_LE(length, 81920);
            skipped += length;
        }
    }
    EXPECT_EQ(skipped, 170005);
    EXPECT_EQ(f.packets, QList<QByteArray>{next});
}

TEST(PacketReader, NeverAsksForZeroBytes) {
    // An empty type-2 packet, a type-1 packet with an empty body, an empty capture payload.
    const OCPPacketHeader emptyDroppable{1, 2, 0, 0};
    const OCPPacketHeader emptyBody{1, 1, 0, 0};
    const OCPPacketHeader skippedEmpty{3, 1, 0, 0};
    const QByteArray emptyCapture = packet(OCPContentTypeCaptureImage, {}, OCPPacketTypeForced);
    Feeder f;
    ASSERT_TRUE(f.feed(emptyDroppable.bytes() + emptyBody.bytes() + skippedEmpty.bytes() + emptyCapture));
    for (const auto& [length, tag] : f.reads) {
        EXPECT_GT(length, 0) << "tag " << tag;
    }
    EXPECT_EQ(f.packets.size(), 3); // the skipped one is dropped
    // After all four packets the reader waits for the next 12-byte header.
    EXPECT_EQ(f.reader.nextRead().length, 12u);
}

// Default limits must refuse each of these headers right after reading the header, so the feed
// records exactly one read and never asks for the oversized content.
TEST(PacketReader, RefusesLengthsPastItsLimitsBeforeReadingThem) {
    struct Case {
        const char* what;
        OCPPacketHeader header;
    };
    const QList<Case> cases{
        {"payload of almost 4 GiB", {1, 2, 100, 0xFFFFFFF0u}},
        {"body of 2 MiB", {1, 1, 2u << 20, 0}},
        {"sum past 32 bits", {1, 2, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"skipped packet too large", {2, 1, 0, 0x80000000u}},
    };
    for (const Case& c : cases) {
        Feeder f;
        EXPECT_FALSE(f.feed(c.header.bytes() + QByteArray(64, 'x'))) << c.what;
        EXPECT_EQ(f.reads.size(), 1) << c.what;
    }
    // Just inside the limits is fine.
    Feeder small(OCPPacketReader::Limits{100, 200});
    EXPECT_TRUE(small.feed(OCPPacketHeader{1, 2, 100, 200}.bytes()));
    EXPECT_EQ(small.reader.nextRead().length, 300u);
    Feeder tight(OCPPacketReader::Limits{100, 200});
    EXPECT_FALSE(tight.feed(OCPPacketHeader{1, 2, 100, 201}.bytes()));
}

TEST(PacketReader, ForcedPacketWithAnUnreadableBodyStillEndsAtItsLength) {
    // The 40 'j' bytes are not an archive, yet the reader still reads 40 and then 10 bytes by the
    // header's lengths. It hands on the whole packet, so the next packet starts at its own
    // boundary.
    OCPPacketHeader h{1, 1, 40, 10};
    const QByteArray junk = h.bytes() + QByteArray(40, 'j') + QByteArray(10, 'p');
    const QByteArray next = packet(OCPContentTypeCaptureStatus, {}, OCPPacketTypeForced);
    Feeder f;
    ASSERT_TRUE(f.feed(junk + next));
    EXPECT_EQ(f.packets, (QList<QByteArray>{junk, next}));
}
