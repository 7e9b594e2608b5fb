/*
 * Checks the PTP dataset parsers against hand-built little-endian byte fixtures: device, object
 * and storage info, ID and handle lists, Canon extended device info, events and Nikon event lists,
 * plus the PTPString and PTPArray readers beneath them. Fixtures are written as spaced hex text
 * and turned into bytes by hex(), with ptp() producing the string fields. Each test parses through
 * a factory that returns null on failure, then checks the fields, the ascending order of code
 * lists, the "-" placeholder for empty or unreadable strings and the summary text. ConsoleCapture
 * counts the log line each failed construction prints, so rejected input is checked both by the
 * null result and by its log.
 */
#include "ConsoleCapture.h"
#include "DXPTPCanonDeviceInfoEx.h"
#include "DXPTPDeviceInfo.h"
#include "DXPTPEvent.h"
#include "DXPTPEventArray.h"
#include "DXPTPObjectHandleArray.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPStorageIDArray.h"
#include "DXPTPStorageInfo.h"
#include "Hex.h"
#include "PTPArray.h"
#include "PTPString.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

// Strips the spaces that only group the fixture digits, so Hex::dataWithHexString gets one
// unbroken digit string: "6400 0B000000" reaches it as "64000B000000".
QByteArray hex(const QString& text) {
    QString digits = text;
    digits.remove(' ');
    return Hex::dataWithHexString(digits);
}

// A PTP string as hex: count byte (with the terminating zero), UTF-16LE units, zero unit.
QString ptp(const QString& text) {
    // An empty text is a lone zero count byte with no units and no terminator; the parsers show
    // such a field as "-".
    if (text.isEmpty()) {
        return QStringLiteral("00");
    }
    // The count includes the terminating zero unit, so "Hi" gives 03. It is written as two hex
    // digits, which stays one byte for texts of up to 254 characters, longer than any text used
    // here.
    QString out = QStringLiteral("%1").arg(text.size() + 1, 2, 16, QChar('0'));
    // Each UTF-16 unit is written low byte first: 'é' (U+00E9) becomes e900, and ptp("Hi") becomes
    // 03 4800 6900 0000, seven bytes in all.
    for (QChar c : text) {
        out +=
            QStringLiteral("%1%2").arg(c.unicode() & 0xFF, 2, 16, QChar('0')).arg(c.unicode() >> 8, 2, 16, QChar('0'));
    }
    return out + QStringLiteral("0000");
}

// Device info of a Canon body: operations listed unsorted, an empty extension text and an
// empty serial number.
QByteArray deviceInfoFixture() {
    // Fields follow the PTP DeviceInfo order: standard version 100, vendor extension ID 11,
    // extension version, the empty extension text, functional mode 0000, then five counted lists
    // of 16-bit codes and the four strings. The codes are given out of order so the test can see
    // the parser sort them.
    return hex(QStringLiteral("6400 0B000000 6400") + ptp("") + QStringLiteral("0000")
               + QStringLiteral("03000000 0210 0110 1391") // operations 0x1002 0x1001 0x9113
               + QStringLiteral("01000000 0240")           // events 0x4002
               + QStringLiteral("00000000")                // no properties
               + QStringLiteral("01000000 0138")           // capture formats 0x3801
               + QStringLiteral("02000000 0138 0030")      // image formats 0x3801 0x3000
               + ptp("Canon") + ptp("EOS") + ptp("1") + ptp(""));
}

// The fixed part is 52 bytes: storage ID 0x00010001, format 0x3801, compressed size 1000, thumb
// format 0x3808, thumb 160 x 120, image 6000 x 4000, bit depth 24 and parent 5. After it come the
// filename, the capture date, an empty modification date and the keywords.
QByteArray objectInfoFixture() {
    return hex(QStringLiteral("01000100 0138 0000 E8030000 0838 00000000 A0000000 78000000"
                              "70170000 A00F0000 18000000 05000000 0000 00000000 00000000")
               + ptp("IMG_0001.JPG") + ptp("20240306T141537") + ptp("") + ptp("tag"));
}

// The fixed part is 2+2+2+8+8+4 = 26 bytes: type 4, filesystem 2, access 0, capacity 0x100000000,
// free bytes 0x80000000 and 500 free images. Then come the description "SD" and an empty label.
QByteArray storageInfoFixture() {
    return hex(QStringLiteral("0400 0200 0000 0000000001000000 0000008000000000 F4010000") + ptp("SD") + ptp(""));
}

} // namespace

// The parser returns each code list in ascending order, so 0x1002 0x1001 0x9113 comes back as
// 0x1001 0x1002 0x9113. It shows empty strings as "-" and keeps the exact bytes it was given as
// wrapperData.
TEST(DXPTPDeviceInfo, ParsesFixture) {
    auto info = DXPTPDeviceInfo::deviceInfoWithData(deviceInfoFixture());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->standardVersion(), 100);
    EXPECT_EQ(info->vendorExtensionID(), 11u);
    EXPECT_EQ(info->vendorExtensionDesc(), "-");
    EXPECT_EQ(info->supportedOperations(), (QList<uint32_t>{0x1001, 0x1002, 0x9113}));
    EXPECT_EQ(info->supportedEvents(), (QList<uint32_t>{0x4002}));
    EXPECT_TRUE(info->supportedDeviceProperties().isEmpty());
    EXPECT_EQ(info->imageFormats(), (QList<uint32_t>{0x3000, 0x3801}));
    EXPECT_EQ(info->manufacturer(), "Canon");
    EXPECT_EQ(info->model(), "EOS");
    EXPECT_EQ(info->deviceVersion(), "1");
    EXPECT_EQ(info->serialNumber(), "-");
    EXPECT_EQ(info->wrapperData(), deviceInfoFixture());
    EXPECT_TRUE(
        info->summaryString().startsWith("Manufacturer: Canon\nModel: EOS\nDevice version: 1\nSerial number: -\n\n"));
}

TEST(DXPTPDeviceInfo, EmptyCodeListsStillReadTheTexts) {
    // Every count here is zero, so each string starts right after the count fields. The serial
    // number still has to be read from its own offset.
    const QByteArray data = hex(QStringLiteral("6400 00000000 0000") + ptp("x") + QStringLiteral("0000")
                                + QStringLiteral("00000000 00000000 00000000 00000000 00000000") + ptp("Maker")
                                + ptp("Model") + ptp("2.0") + ptp("SN1"));
    auto info = DXPTPDeviceInfo::deviceInfoWithData(data);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->supportedOperations().isEmpty());
    EXPECT_TRUE(info->imageFormats().isEmpty());
    EXPECT_EQ(info->serialNumber(), "SN1");
}

TEST(DXPTPObjectInfo, ParsesFixtureAndAlignsItsSummary) {
    // wrapperWithData<T> is the generic factory; a null result means the bytes did not parse as T.
    auto info = DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(objectInfoFixture());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->storageID(), 0x00010001u);
    EXPECT_EQ(info->objectFormat(), 0x3801);
    EXPECT_EQ(info->objectCompressedSize(), 1000u);
    EXPECT_EQ(info->thumbFormat(), 0x3808);
    EXPECT_EQ(info->thumbPixWidth(), 160u);
    EXPECT_EQ(info->imagePixWidth(), 6000u);
    EXPECT_EQ(info->imagePixHeight(), 4000u);
    EXPECT_EQ(info->imageBitDepth(), 24u);
    EXPECT_EQ(info->parentObject(), 5u);
    EXPECT_EQ(info->filename(), "IMG_0001.JPG");
    EXPECT_EQ(info->captureDateString(), "20240306T141537");
    EXPECT_EQ(info->modificationDateString(), "-");
    EXPECT_EQ(info->keywords(), "tag");

    info->setHandle(0x2A);
    // The split gives exactly 21 parts, a header line and 20 field lines, so the summary has no
    // trailing newline. Every label is right-aligned so its colon sits at index 25, e.g. 19 spaces
    // plus "Handle" is 25 characters.
    const QStringList lines = info->summaryString().split('\n');
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "[DXPTPObjectInfo]");
    EXPECT_EQ(lines[1], "                   Handle: 0x0000002a");
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].indexOf(':'), 25) << lines[i].toStdString();
    }
    EXPECT_EQ(lines[20], "                 Keywords: tag");
}

TEST(DXPTPStorageInfo, ParsesFixture) {
    auto info = DXPTPDataWrapper::wrapperWithData<DXPTPStorageInfo>(storageInfoFixture());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->storageType(), 4);
    EXPECT_EQ(info->filesystemType(), 2);
    EXPECT_EQ(info->maxCapacity(), 0x100000000ull);
    EXPECT_EQ(info->freeSpaceInBytes(), 0x80000000ull);
    EXPECT_EQ(info->freeSpaceInImages(), 500u);
    EXPECT_EQ(info->storageDescription(), "SD");
    EXPECT_EQ(info->volumeLabel(), "-");
    // The 64-bit sizes print in decimal, while the 16-bit codes print as 0x and four hex digits.
    EXPECT_EQ(info->summaryString(),
              "Storage type: 0x0004\nFilesystem type: 0x0002\nAccess capability: 0x0000\nMax capacity: 4294967296\n"
              "Free space in bytes: 2147483648\nFree space in images: 500\nStorage description: SD\nVolume label: -\n");
}

TEST(DXPTPDatasets, IdListsAreSortedAndCanonExtendedInfoParses) {
    // Count 2, then the IDs 0x00020000 and 0x00010001, each stored low byte first; they come back
    // in ascending order.
    auto ids = DXPTPDataWrapper::wrapperWithData<DXPTPStorageIDArray>(hex("02000000 00000200 01000100"));
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->storageIDs(), (QList<uint32_t>{0x00010001, 0x00020000}));
    EXPECT_EQ(ids->summaryString(), "Storage IDs:\n{\n\t0x00010001,\n\t0x00020000,\n}\n");
    // A zero count with no entries parses to an empty list, not to null.
    auto handles = DXPTPDataWrapper::wrapperWithData<DXPTPObjectHandleArray>(hex("00000000"));
    ASSERT_TRUE(handles);
    EXPECT_TRUE(handles->objectHandles().isEmpty());

    // After the leading word come three counted 32-bit lists: events 0xC186 0xC101, property
    // 0xD11C and capture formats 1 0. Each list is sorted as it is read.
    auto ex = DXPTPCanonDeviceInfoEx::deviceInfoExWithData(
        hex("30000000 02000000 86C10000 01C10000 01000000 1CD10000 02000000 01000000 00000000"));
    ASSERT_TRUE(ex);
    EXPECT_EQ(ex->supportedEvents(), (QList<uint32_t>{0xC101, 0xC186}));
    EXPECT_EQ(ex->supportedDeviceProperties(), (QList<uint32_t>{0xD11C}));
    EXPECT_EQ(ex->supportedCaptureFormats(), (QList<uint32_t>{0, 1}));
    EXPECT_TRUE(ex->summaryString().contains("Capture Formats supported:\n{\n\t0x00000000,\n\t0x00000001,\n}\n"));
}

// Every prefix of every fixture: the fixed fields must be there or no dataset comes back;
// strings that do not fit read as "-". Nothing reads past the data.
TEST(DXPTPDatasets, TruncatedDataGivesNoDatasetOrPlaceholders) {
    // fixedLength is the shortest prefix that may parse. For the device info it is 0, which sets
    // no lower bound, so for that fixture only the log count is checked.
    struct Case {
        const char* name;
        QByteArray data;
        int fixedLength;
        std::function<bool(const QByteArray&)> parses;
    };
    const Case cases[] = {
        {"device info", deviceInfoFixture(), 0,
         [](const QByteArray& d) { return DXPTPDeviceInfo::deviceInfoWithData(d) != nullptr; }},
        {"object info", objectInfoFixture(), 52,
         [](const QByteArray& d) { return DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(d) != nullptr; }},
        {"storage info", storageInfoFixture(), 26,
         [](const QByteArray& d) { return DXPTPDataWrapper::wrapperWithData<DXPTPStorageInfo>(d) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        int failures = 0;
        // Only proper prefixes are tried, from empty to one byte short. Each failed parse prints
        // one log line, so the line count must equal the failures.
        for (qsizetype length = 0; length < c.data.size(); ++length) {
            const bool parsed = c.parses(c.data.left(length));
            if (length < c.fixedLength) {
                EXPECT_FALSE(parsed) << length;
            }
            failures += parsed ? 0 : 1;
        }
        EXPECT_TRUE(c.parses(c.data));
        EXPECT_EQ(console.count("Exception while creating DataWrapper"), failures);
    }
    // A device info cut inside its code lists has no dataset.
    EXPECT_FALSE(DXPTPDeviceInfo::deviceInfoWithData(deviceInfoFixture().left(20)));
    // 60 bytes is the 52 fixed bytes plus 8, too few for the 27-byte filename string (1 + 13 * 2).
    // The dataset still exists, with "-" as its filename.
    auto shortObject = DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(objectInfoFixture().left(60));
    ASSERT_TRUE(shortObject);
    EXPECT_EQ(shortObject->filename(), "-");
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(QByteArray(10, '\0')));
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(QByteArray()));
}

TEST(DXPTPDatasets, HostileCountsAreRejectedBeforeAnythingIsReserved) {
    QElapsedTimer timer;
    timer.start();
    ConsoleCapture console;
    // Four billion operations announced in a 40-byte device info.
    QByteArray device = hex(QStringLiteral("6400 00000000 0000 00 0000 FFFFFFFF 0110 0210"));
    EXPECT_FALSE(DXPTPDeviceInfo::deviceInfoWithData(device));
    // Each input announces more entries than its bytes hold: 0x7FFFFFFF storage IDs with one
    // present, three handles with two, a Canon count of 0x40000000 with nothing behind it, and
    // 65535 Nikon event records with one.
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPStorageIDArray>(hex("FFFFFF7F 01000100")));
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPObjectHandleArray>(hex("03000000 01000000 02000000")));
    EXPECT_FALSE(DXPTPCanonDeviceInfoEx::deviceInfoExWithData(hex("10000000 00000040")));
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPEventArray>(hex("FFFF 01C1 00000000")));
    EXPECT_EQ(console.count("Exception while creating DataWrapper"), 5);
    EXPECT_LT(timer.elapsed(), 1000);

    qsizetype offset = 0;
    // A count of 2 with one 16-bit value throws std::out_of_range and leaves the offset where it
    // was, so nothing counts as consumed.
    EXPECT_THROW(PTPArray::arrayFromUInt16PTPData(hex("02000000 0100"), offset), std::out_of_range);
    EXPECT_EQ(offset, 0);
}

TEST(PTPString, DecodesPTPStrings) {
    struct Case {
        const char* name;
        QByteArray data;
        qsizetype start;
        QString text;
        qsizetype end;
    };
    // Count byte 200 covers 199 'a' units plus the zero unit, so the string ends at 1 + 200 * 2 =
    // 401.
    QByteArray twoHundred(1, char(200));
    for (int i = 0; i < 199; ++i) {
        twoHundred.append("a\0", 2);
    }
    twoHundred.append("\0\0", 2);
    // start is the offset read from and end the offset expected afterwards. A count that does not
    // fit still moves the offset past its announced length: 1 + 5 * 2 = 11, though only five bytes
    // exist. Control characters are trimmed, so 0A 'A' 09 reads as "A".
    const Case cases[] = {
        {"count 0", hex("00 4100"), 0, "-", 1},
        {"past the end", hex("00"), 1, "-", 1},
        {"ends exactly at the end", hex(ptp("Hi")), 0, "Hi", 7},
        {"200 characters", twoHundred, 0, QString(199, 'a'), 401},
        {"does not fit, still advances", hex("05 4100 4200"), 0, "-", 11},
        {"control characters trimmed", hex("04 0A00 4100 0900 0000"), 0, "A", 9},
        {"UTF-16", hex("03 E900 2060 0000"), 0, QString::fromUtf8("é\u6020"), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype offset = c.start;
        EXPECT_EQ(PTPString::stringWithPTPData(c.data, offset), c.text);
        EXPECT_EQ(offset, c.end);
    }
    // Enumeration data stops at the first zero byte, so the trailing newline is not part of the
    // text.
    EXPECT_EQ(PTPString::stringWithPTPEnumerationData(QByteArray("6016x4016\0\n", 11)), "6016x4016");
    EXPECT_EQ(PTPString::stringFromArray({0x1001}, "Codes"), "Codes:\n{\n\t0x00001001,\n}\n");
}

TEST(DXPTPEvent, ReadsBothLayouts) {
    // A 16-byte container: length 16, type 4, code 0x4002, parameter 42 and a zero word. The
    // 10-byte form below ends inside the parameter and is rejected.
    auto event = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(hex("10000000 0400 0240 2A000000 00000000"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventCode(), 0x4002);
    EXPECT_EQ(event->eventParameter(), 42u);
    EXPECT_TRUE(event->summaryString().endsWith("Param: 0x002a"));
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(hex("0A000000 0400 0240 2A00")));

    // The Nikon record form is a 16-bit code followed by a 32-bit parameter, six bytes in all.
    // Four bytes or none give no event.
    auto record = DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(hex("01C1 07000000"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->eventCode(), 0xC101);
    EXPECT_EQ(record->eventParameter(), 7u);
    EXPECT_FALSE(DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(hex("01C1 0700")));
    EXPECT_FALSE(DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(QByteArray()));
}

TEST(DXPTPEventArray, ParsesNikonEventLists) {
    // The list starts with a 16-bit count; a count of zero gives an empty list, not null.
    auto none = DXPTPDataWrapper::wrapperWithData<DXPTPEventArray>(hex("0000"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->eventArray().isEmpty());

    auto two = DXPTPDataWrapper::wrapperWithData<DXPTPEventArray>(hex("0200 01C1 01000000 02C1 02000000"));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->eventArray().size(), 2);
    EXPECT_EQ(two->eventArray()[0]->eventCode(), 0xC101);
    EXPECT_EQ(two->eventArray()[1]->eventParameter(), 2u);
    auto info = std::make_shared<DXPTPDeviceInfo>();
    // setDeviceInfo is passed on to each event already held in the array.
    two->setDeviceInfo(info);
    EXPECT_EQ(two->eventArray()[1]->deviceInfo(), info);
    EXPECT_TRUE(two->summaryString().startsWith("DXPTPEventArray:\n{\n\t     EventCode: "));

    // Count 3 with only two six-byte records rejects the whole list instead of returning two
    // events.
    EXPECT_FALSE(DXPTPDataWrapper::wrapperWithData<DXPTPEventArray>(hex("0300 01C1 01000000 02C1 02000000")));
}
