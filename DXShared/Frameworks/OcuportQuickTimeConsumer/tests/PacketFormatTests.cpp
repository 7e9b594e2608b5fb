// The bytes on the wire: header, keyed-archive bodies, payloads, TXT dates, and the camera
// side's encoder and decoder. Fixtures come from python's plistlib (tests/fixtures).
#include "OCPConstants.h"
#include "OCPPacketDecoder.h"
#include "OCPPacketEncoder.h"
#include "OCPPacketHeader.h"
#include "OCPTestSupport.h"
#include "OCPUtils.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

using namespace ocptest;

// Each case pairs a header with its 12 wire bytes: the version byte, the packet-type byte, two
// zero bytes, then the body length and the payload length as 32-bit big-endian numbers. The second
// case shows 0x01020304 written in that byte order.
TEST(PacketHeader, HasTheTwelveByteLayout) {
    struct Case {
        OCPPacketHeader header;
        QByteArray bytes;
    };
    const QList<Case> cases{
        {{1, 1, 300, 0}, QByteArray::fromHex("01010000 0000012c 00000000")},
        {{1, 2, 0x01020304, 0xA0B0C0D0}, QByteArray::fromHex("01020000 01020304 a0b0c0d0")},
        {{2, 0, 0xFFFFFFFF, 0xFFFFFFFF}, QByteArray::fromHex("02000000 ffffffff ffffffff")},
    };
    // Parsing with "trailing" appended checks that fromBytes reads only the first 12 bytes and
    // ignores whatever follows them.
    for (const Case& c : cases) {
        EXPECT_EQ(c.header.bytes(), c.bytes);
        EXPECT_EQ(OCPPacketHeader::fromBytes(c.bytes + "trailing"), c.header);
    }
    // Both lengths together pass 32 bits without wrapping.
    EXPECT_EQ(cases[2].header.contentLength(), 2 * 0xFFFFFFFFull);
    // Fewer than 12 bytes give a zero header.
    EXPECT_EQ(OCPPacketHeader::fromBytes(QByteArray::fromHex("0101000000000001")), OCPPacketHeader());
}

// The expected first bytes are the header {1, 1, 300, 0}: version 1, forced type 1, a body length
// of 0x12c = 300 and no payload.
TEST(PacketFormat, ClientPacketOfA300ByteBodyStartsAsDocumented) {
    // Find a body whose archive is exactly 300 bytes, then check the packet's first bytes.
    QVariantMap body{{kOCPBodyContentType, OCPContentTypeClientStatus}};
    QByteArray packet;
    // Each pass replaces the Pad entry with a string of n characters and encodes again. The loop
    // stops at the first n whose packet is 12 + 300 bytes and gives up after 400 tries, which the
    // assertion below then reports.
    for (int n = 0; n < 400 && packet.size() != 12 + 300; ++n) {
        body.insert(QStringLiteral("Pad"), QString(n, QLatin1Char('x')));
        packet = OCPUtils::dataForSendingBody(body, OCPPacketTypeForced);
    }
    ASSERT_EQ(packet.size(), 312);
    EXPECT_EQ(packet.left(12), QByteArray::fromHex("010100000000012c00000000"));
    // The decoded body must equal the encoded one, Pad entry included, so padding does not disturb
    // the round trip.
    EXPECT_EQ(OCPUtils::descriptionFromReceivedData(packet), body);
}

TEST(PacketFormat, ReadsEveryFixtureFromPythonsPlistlib) {
    struct Case {
        const char* fixture;
        std::uint8_t packetType;
        QVariantMap body;
        QByteArray payload;
    };
    // In preview_h264_layout, frameDataOffset 4 plus frameDataLength 8 spans the whole 12-byte
    // zero payload.
    const QList<Case> cases{
        {"server_status_authorized",
         1,
         {{"ContentType", 5}, {"InfoDictionary", QVariantMap{{"ClientAuthorizationStatus", 2}}}},
         {}},
        {"capture_status_finished",
         1,
         {{"ContentType", 6}, {"InfoDictionary", QVariantMap{{"CaptureStatusType", 2}}}},
         {}},
        {"error_already_capturing",
         1,
         {{"ContentType", 8},
          {"RefId", "REF-1"},
          {"InfoDictionary",
           QVariantMap{{"errorDomain", "OcuportError"},
                       {"errorCode", 1},
                       {"userInfo", QVariantMap{{"NSLocalizedDescription", QString::fromUtf8("Kamera besch\xc3\xa4"
                                                                                             "ftigt")}}}}}},
         {}},
        {"preview_jpeg",
         2,
         {{"ContentType", 2},
          {"InfoDictionary", QVariantMap{{"ImageDataType", 1},
                                         {"IsCaptureImage", false},
                                         {"DeviceOrientation", 1},
                                         {"SessionPreset", "AVCaptureSessionPresetHigh"}}}},
         QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")},
        {"capture_image_yuv",
         1,
         {{"ContentType", 3},
          {"RefId", "REF-2"},
          {"InfoDictionary", QVariantMap{{"ImageDataType", 4},
                                         {"ImageDataInfo", QVariantMap{{"bufferWidth", 4}, {"bufferHeight", 2}}},
                                         {"IsCaptureImage", true},
                                         {"StillImageCapture", true},
                                         {"DeviceOrientation", 2}}}},
         QByteArray::fromHex("1064b4eb808080808080f010")},
        {"preview_h264_layout",
         2,
         {{"ContentType", 2},
          {"InfoDictionary", QVariantMap{{"ImageDataType", 3},
                                         {"ImageDataInfo", QVariantMap{{"width", 16.0},
                                                                       {"height", 16.0},
                                                                       {"frameNumber", 5},
                                                                       {"frameRate", 30},
                                                                       {"avcC", QByteArray::fromHex("0142c01effe1")},
                                                                       {"frameDataOffset", 4},
                                                                       {"frameDataLength", 8}}}}}},
         QByteArray(12, '\0')},
        {"capture_request",
         1,
         {{"ContentType", 1},
          {"RefId", "REF-3"},
          {"InfoDictionary", QVariantMap{{"CaptureWidth", 1280.0}, {"CaptureHeight", 720.0}}}},
         {}},
    };
    for (const Case& c : cases) {
        const QByteArray packet = fixture(c.fixture);
        ASSERT_FALSE(packet.isEmpty()) << c.fixture;
        const OCPPacketHeader header = OCPUtils::headerFromData(packet);
        EXPECT_EQ(header.version, 1) << c.fixture;
        EXPECT_EQ(header.packetType, c.packetType) << c.fixture;
        // The packet size must equal the 12 header bytes plus both lengths, so a fixture with
        // missing or extra bytes fails here before its body is read.
        EXPECT_EQ(qint64(packet.size()), 12 + qint64(header.contentLength())) << c.fixture;
        const QVariantMap body = OCPUtils::plistFromData(packet, header);
        // Compared with types: a float must not come back as an integer, nor a bool as 1.
        EXPECT_EQ(typedJson(body), typedJson(c.body)) << c.fixture;
        // dataFromData uses the parsed header to cut the payload out after the body.
        EXPECT_EQ(OCPUtils::dataFromData(packet, header), c.payload) << c.fixture;
    }
}

// Every case must give an empty description rather than a partial one.
TEST(PacketFormat, RefusesBodiesThatAreNotArchivedDictionariesOrAreCut) {
    const QByteArray good = fixture("server_status_authorized");
    OCPPacketHeader header = OCPUtils::headerFromData(good);
    struct Case {
        const char* what;
        QByteArray packet;
    };
    // The garbage case keeps the fixture's valid header and fills exactly plistLength bytes, so
    // the framing is right and only the archive reader can refuse it.
    const QList<Case> cases{
        {"packet shorter than its header says", good.left(good.size() - 1)},
        {"header only", good.left(12)},
        {"body of garbage", good.left(12) + QByteArray(int(header.plistLength), 'z')},
        {"plain property list, no archive",
         [] {
             // The header's body length is set to the XML's size, so this packet is complete and
             // well framed; only the missing keyed-archive structure should make it fail.
             OCPPacketHeader h{1, 1, 0, 0};
             const QByteArray plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ContentType</key>"
                                      "<integer>5</integer></dict></plist>";
             h.plistLength = quint32(plist.size());
             return h.bytes() + plist;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(OCPUtils::descriptionFromReceivedData(c.packet).isEmpty()) << c.what;
    }
    // The header claims an 8-byte body and a 100-byte payload, but 20 bytes hold only the header
    // and the body, so the payload must come back empty rather than short.
    EXPECT_TRUE(OCPUtils::dataFromData(good.left(20), {1, 1, 8, 100}).isEmpty());
}

// Bodies come from the network: the archive reader takes only the link's own vocabulary
// (dictionaries, arrays, strings, numbers, data, dates) within small bounds, and refuses a
// hostile archive as a whole rather than handing on any part of it.
TEST(PacketFormat, RefusesHostileArchivesWhole) {
    // Each hostile fixture is well framed, as the size assertion below checks, so any refusal
    // comes from the archive content. Both the header-based plistFromData and the one-step
    // descriptionFromReceivedData must return nothing.
    for (const char* name :
         {"hostile_foreign_class", "hostile_cycle", "hostile_dangling", "hostile_deep", "nested_too_deep"}) {
        const QByteArray packet = fixture(name);
        ASSERT_FALSE(packet.isEmpty()) << name;
        const OCPPacketHeader header = OCPUtils::headerFromData(packet);
        ASSERT_EQ(qsizetype(OCPPacketHeader::kSize + header.contentLength()), packet.size()) << name;
        EXPECT_TRUE(OCPUtils::plistFromData(packet, header).isEmpty()) << name;
        EXPECT_TRUE(OCPUtils::descriptionFromReceivedData(packet).isEmpty()) << name;
    }
    // The same shape a few levels shallower is an ordinary status.
    const QVariantMap allowed = OCPUtils::descriptionFromReceivedData(fixture("nested_allowed"));
    // The allowed fixture nests 12 Inner levels below InfoDictionary before X. If any level were
    // lost, toMap would give an empty map and X would read as 0.0 instead of 0.5.
    ASSERT_EQ(allowed.value(kOCPBodyContentType).toInt(), OCPContentTypeInterfaceStatus);
    QVariantMap level = allowed.value(kOCPBodyInfoDictionary).toMap();
    for (int i = 0; i < 12; ++i) {
        level = level.value(QStringLiteral("Inner")).toMap();
    }
    EXPECT_EQ(level.value(QStringLiteral("X")).toDouble(), 0.5);
}

// Packets encoded by the client are written to the test artifacts directory and read back by
// check_packet.py. A null result means python3 did not run, and then the test fails instead of
// skipping.
TEST(PacketFormat, PythonReadsTheClientsPackets) {
    const QString dir = platform::testing::artifactsDir("ocuport");
    struct Case {
        const char* name;
        QVariantMap body;
        QByteArray payload;
        std::uint8_t type;
    };
    const QList<Case> cases{
        {"capture_request",
         {{kOCPBodyReferenceIdentifier, OCPUtils::uniqueReferenceString()},
          {kOCPBodyContentType, OCPContentTypeCaptureRequest},
          {kOCPBodyInfoDictionary,
           QVariantMap{{kOCPDataTransferCaptureWidth, 1280.0}, {kOCPDataTransferCaptureHeight, 720.0}}}},
         {},
         1},
        {"interface_status",
         {{kOCPBodyContentType, OCPContentTypeInterfaceStatus},
          {kOCPBodyInfoDictionary,
           QVariantMap{{kOCPInterfaceStatusSettingsModeEnabled, true},
                       {kOCPInterfaceStatusGridRowCount, 3},
                       {kOCPInterfaceStatusFocusPIODictionary, QVariantMap{{"X", 0.5}, {"Y", 0.25}}}}}},
         {},
         1},
        {"preview_with_payload",
         {{kOCPBodyContentType, OCPContentTypePreviewImage},
          {kOCPBodyInfoDictionary,
           QVariantMap{{kOCPImageInfoImageDataType, 3},
                       {kOCPImageInfoImageDataInfo, QVariantMap{{"avcC", QByteArray::fromHex("01640028")}}}}}},
         QByteArray::fromHex("deadbeef"),
         2},
    };
    for (const Case& c : cases) {
        // This overload takes the body, the payload and the packet type, unlike the two-argument
        // form used for bodies alone.
        const QByteArray packet = OCPUtils::dataForSendingBody(c.body, c.payload, c.type);
        const QString path = dir + "/" + c.name + ".packet";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packet);
        f.close();
        const QJsonValue seen = checkWithPython(path);
        ASSERT_FALSE(seen.isNull()) << "python3 did not read the packet";
        // The script reports a packet it cannot read under an "error" key, and its text is shown
        // in the failure message.
        ASSERT_FALSE(seen.toObject().contains("error")) << seen.toObject().value("error").toString().toStdString();
        const QJsonObject o = seen.toObject();
        EXPECT_EQ(o.value("version").toInt(), 1) << c.name;
        EXPECT_EQ(o.value("packetType").toInt(), c.type) << c.name;
        EXPECT_TRUE(o.value("complete").toBool()) << c.name;
        // The script gives the payload as lowercase hex, the same form QByteArray::toHex produces.
        EXPECT_EQ(o.value("payload").toString(), QString::fromLatin1(c.payload.toHex())) << c.name;
        // Going through typedJson makes the compare catch a float that the script read as an
        // integer, or a bool read as a number.
        EXPECT_EQ(o.value("body"), typedJson(c.body)) << c.name << "\n" << QJsonDocument(o).toJson().toStdString();
    }
}

// The pattern letters keep their Unicode meaning: YYYY is the week-based year, MM the month, DD
// the day of the year, HH the hour, SS hundredths of a second, and ± is literal. So the trailing
// HHMM repeats the hour and the month, not a zone offset.
TEST(TXTRecordDate, KeepsTheHistoricalPatternMeaning) {
    EXPECT_EQ(OCPUtils::dateFormat(), QString::fromUtf8("YYYY-MM-DD HH:MM:SS \xc2\xb1HHMM"));
    struct Case {
        QDateTime date;
        QString text;
        QDateTime parsed; // year, day of year, hour and hundredths only
    };
    // First case traced: 6 March 2024 14:15:37.450 is day 31 + 29 + 6 = 66, month 03, hour 14 and
    // 45 hundredths. That gives "2024-03-66 14:03:45 ±1403". Parsing keeps the year, day 66, hour
    // 14 and 450 ms, and drops the minutes and seconds.
    const QList<Case> cases{
        {QDateTime(QDate(2024, 3, 6), QTime(14, 15, 37, 450), Qt::UTC),
         QString::fromUtf8("2024-03-66 14:03:45 \xc2\xb1"
                           "1403"),
         QDateTime(QDate(2024, 3, 6), QTime(14, 0, 0, 450), Qt::UTC)},
        // The week of 1 January 2025 begins on Sunday 29 December 2024.
        {QDateTime(QDate(2024, 12, 29), QTime(9, 0), Qt::UTC),
         QString::fromUtf8("2025-12-364 09:12:00 \xc2\xb1"
                           "0912"),
         QDateTime(QDate(2025, 12, 30), QTime(9, 0), Qt::UTC)},
        {QDateTime(QDate(2024, 12, 28), QTime(23, 59, 59, 999), Qt::UTC),
         QString::fromUtf8("2024-12-363 23:12:99 \xc2\xb1"
                           "2312"),
         QDateTime(QDate(2024, 12, 28), QTime(23, 0, 0, 990), Qt::UTC)},
    };
    // The second case parses as day 364 of 2025, which is 30 December 2025, because the written
    // year is the week year. The third case cuts 999 ms to 99 hundredths and so reads back as 990
    // ms.
    for (const Case& c : cases) {
        EXPECT_EQ(OCPUtils::stringFromDate(c.date), c.text);
        EXPECT_EQ(OCPUtils::dateFromString(c.text), c.parsed) << c.text.toStdString();
    }
    // Forty minutes apart within the same hour and hundredth read as the same time.
    EXPECT_EQ(
        OCPUtils::dateFromString(OCPUtils::stringFromDate(QDateTime(QDate(2024, 5, 1), QTime(10, 5, 0, 120), Qt::UTC))),
        OCPUtils::dateFromString(
            OCPUtils::stringFromDate(QDateTime(QDate(2024, 5, 1), QTime(10, 45, 3, 120), Qt::UTC))));
    // Each of these must be refused: an empty string, free text, a plain plus sign instead of ±,
    // day 366 in the non-leap year 2023, and hour 25.
    for (const QString& bad : {QString(), QStringLiteral("yesterday"), QStringLiteral("2024-03-66 14:03:45 +1403"),
                               QString::fromUtf8("2023-01-366 10:01:00 \xc2\xb1"
                                                 "1001"),
                               QString::fromUtf8("2024-01-10 25:01:00 \xc2\xb1"
                                                 "2501")}) {
        EXPECT_FALSE(OCPUtils::dateFromString(bad).isValid()) << bad.toStdString();
    }
    // An invalid date is written as an empty string rather than a pattern of zeros.
    EXPECT_TRUE(OCPUtils::stringFromDate(QDateTime()).isEmpty());
    EXPECT_NE(OCPUtils::uniqueReferenceString(), OCPUtils::uniqueReferenceString());
}

namespace {

// Stands in for both of the camera's delegates. Encoder callbacks append output, forced flags and
// skipped bodies, and overwrite the last destinations, all under m. Each decoder callback becomes
// one line of text in events.
class CameraSide : public OCPPacketEncoderDelegate, public OCPPacketDecoderDelegate {
public:
    void encoderDidOutputData(OCPPacketEncoder*, const QByteArray& data, bool forced,
                              const QStringList& dest) override {
        std::lock_guard lock(m);
        output.append(data);
        forcedFlags.append(forced);
        // Only the destinations of the latest output are kept, not one list per packet.
        destinations = dest;
    }
    bool encoderShouldStartEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                        const QStringList&) override {
        // Whether a droppable body is encoded at all is decided by the acceptDroppable switch,
        // which the test turns off halfway.
        return acceptDroppable;
    }
    void encoderSkippedEncodingBody(OCPPacketEncoder*, const QVariantMap& body, const QByteArray&, std::uint8_t,
                                    const QStringList&) override {
        std::lock_guard lock(m);
        skipped.append(body);
    }
    void encoderFailedEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                   const QStringList&, const platform::Error&) override {}

    void packetDecoderCaptureRequestForSize(OCPPacketDecoder*, const QSizeF& size, const QString& refId,
                                            const QString& source) override {
        events << QStringLiteral("capture %1x%2 %3 %4").arg(size.width()).arg(size.height()).arg(refId, source);
    }
    void packetDecoderDocumentSize(OCPPacketDecoder*, const QSizeF& size, const QString&) override {
        events << QStringLiteral("document %1x%2").arg(size.width()).arg(size.height());
    }
    void packetDecoderPreferredCaptureImageDataType(OCPPacketDecoder*, int type, const QString&) override {
        events << QStringLiteral("preferred %1").arg(type);
    }
    void packetDecoderInterfaceStatus(OCPPacketDecoder*, const QVariantMap& status, const QString&) override {
        events << QStringLiteral("interface %1").arg(status.size());
    }

    std::mutex m;
    QList<QByteArray> output;
    QList<bool> forcedFlags;
    QStringList destinations;
    QList<QVariantMap> skipped;
    QStringList events;
    bool acceptDroppable = true;
};

} // namespace

TEST(CameraSide, EncoderSkipsDroppablePacketsWhileBusyButNeverForcedOnes) {
    CameraSide camera;
    {
        OCPPacketEncoder encoder(&camera);
        // A large first picture keeps the encoder busy while the next ones are offered.
        const QByteArray big(8 << 20, 'A');
        encoder.encodeBody({{kOCPBodyContentType, 2}}, big, OCPPacketTypeDroppable, {"c1"});
        // This droppable picture is offered while the first one is being encoded and is expected
        // to be skipped. The forced status after it must still be encoded.
        encoder.encodeBody({{kOCPBodyContentType, 2}, {"n", 2}}, "BBBB", OCPPacketTypeDroppable, {"c1"});
        encoder.encodeBody({{kOCPBodyContentType, 5}}, {}, OCPPacketTypeForced, {"c1"});
        // waitUntil runs the main event loop for up to 5 seconds until no encoding operation is
        // left.
        ASSERT_TRUE(waitUntil([&] { return encoder.operationCount() == 0; }));
        // A delegate that does not ask for droppable packets gets none.
        camera.acceptDroppable = false;
        // The block ends right after this call, so the encoder is destroyed before any of the
        // checks below run.
        encoder.encodeBody({{kOCPBodyContentType, 2}, {"n", 3}}, "CCCC", OCPPacketTypeDroppable, {"c1"});
    }
    // Of the four bodies, two come out: the 8 MiB picture, which is not forced, and the forced
    // status. The two smaller droppable pictures land in skipped.
    ASSERT_EQ(camera.output.size(), 2);
    EXPECT_EQ(camera.forcedFlags, (QList<bool>{false, true}));
    EXPECT_EQ(OCPUtils::dataFromData(camera.output[0], OCPUtils::headerFromData(camera.output[0])).size(), 8 << 20);
    // Packet type 2 is the droppable type, the same value the reader tests use for
    // OCPPacketTypeDroppable.
    EXPECT_EQ(OCPUtils::headerFromData(camera.output[0]).packetType, 2);
    EXPECT_EQ(camera.skipped.size(), 2);
    EXPECT_EQ(camera.destinations, QStringList{"c1"});
}

TEST(CameraSide, DecoderReadsTheClientsRequestsFromFixtures) {
    CameraSide camera;
    OCPPacketDecoder decoder(&camera);
    // Each packet is decoded with "peer" as its source, which the capture event echoes as its last
    // field.
    decoder.decodePacketData(fixture("capture_request"), "peer");
    decoder.decodePacketData(fixture("client_status"), "peer");
    decoder.decodePacketData(fixture("interface_status"), "peer");
    // A server status is meant for the client, so it must add no event.
    decoder.decodePacketData(fixture("server_status_authorized"), "peer"); // not for the camera
    // A capture request without its reference is refused.
    decoder.decodePacketData(
        OCPUtils::dataForSendingBody({{kOCPBodyContentType, 1},
                                      {kOCPBodyInfoDictionary, QVariantMap{{kOCPDataTransferCaptureWidth, 1.0},
                                                                           {kOCPDataTransferCaptureHeight, 1.0}}}},
                                     1),
        "peer");
    // The events arrive in fixture order: the capture request gives its size, reference and
    // source. The client_status fixture gives both the document size and the preferred type. The
    // interface status is reported by its entry count, 16. The request without a reference adds
    // nothing.
    EXPECT_EQ(camera.events,
              (QStringList{"capture 1280x720 REF-3 peer", "document 640x480", "preferred 4", "interface 16"}));
}
