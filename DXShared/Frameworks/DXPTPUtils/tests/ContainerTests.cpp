/*
 * Checks the PTP container encoders and parsers, plus the Hex and PartialBytes helpers, against
 * hand-written little-endian byte strings. Malformed input is checked both for its result and for
 * the single log line it produces, read back through ConsoleCapture.
 */
#include "ConsoleCapture.h"
#include "DXPTPCommandContainer.h"
#include "DXPTPDataContainer.h"
#include "DXPTPResponseContainer.h"
#include "Hex.h"
#include "PartialBytes.h"

#include <gtest/gtest.h>

namespace {
// Lets expected bytes be written in spaced groups; the spaces are removed before decoding.
QByteArray hex(const char* text) { return Hex::dataWithHexString(QString::fromLatin1(text).remove(' ')); }
} // namespace

TEST(DXPTPCommandContainer, EncodesHeaderAndParameters) {
    DXPTPCommandContainer plain = DXPTPCommandContainer::containerWithOperationCode(0x1001);
    // Twelve header bytes: length, type 1 (a command block), the code, and transaction ID 0, each
    // little-endian.
    EXPECT_EQ(plain.containerData(), hex("0C000000 0100 0110 00000000"));

    DXPTPCommandContainer withParameters(0x1007);
    withParameters.setParameters({1, 5});
    withParameters.setLength(99); // ignored: the length follows from the parameters
    // 12 header bytes plus 4 per parameter: 12 + 2 × 4 = 20, which is 0x14 in the first field.
    EXPECT_EQ(withParameters.length(), 20u);
    EXPECT_EQ(withParameters.containerData(), hex("14000000 0100 0710 00000000 01000000 05000000"));
    EXPECT_EQ(withParameters.parameterAtIndex(1), 5u);
    // An index past the parameters reads as 0 rather than failing.
    EXPECT_EQ(withParameters.parameterAtIndex(2), 0u);
}

TEST(DXPTPResponseContainer, ParsesWellFormedBlocks) {
    // Type 3 is a response block. With no parameters the payload comes back null rather than
    // empty.
    auto empty = DXPTPResponseContainer::responseContainerWithContainerData(hex("0C000000 0300 0120 07000000"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->responseCode(), 0x2001);
    EXPECT_EQ(empty->transactionID(), 7u);
    EXPECT_TRUE(empty->parameters().isEmpty());
    EXPECT_TRUE(empty->payloadData().isNull());

    const QByteArray block = hex("14000000 0300 0120 02000000 01000000 FFFFFFFF");
    auto two = DXPTPResponseContainer::responseContainerWithContainerData(block);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->parameters(), (QList<uint32_t>{1, 0xFFFFFFFF}));
    EXPECT_EQ(two->containerData(), block); // the received bytes, not a re-encoding
}

TEST(DXPTPResponseContainer, RejectsOrDegradesMalformedBlocks) {
    struct Case {
        const char* name;
        const char* bytes;
        bool parses;
        const char* line;
    };
    // A block is refused when its length field disagrees with the bytes, when its type is a
    // command block, or when it is shorter than a header. A single byte after the header still
    // parses, but it is logged as an invalid payload and yields no parameters.
    const Case cases[] = {
        {"length says 16, 20 arrived", "10000000 0300 0120 00000000 01000000 02000000", false,
         "values do not match container data"},
        {"a command block", "0C000000 0100 0120 00000000", false, "values do not match container data"},
        {"three bytes", "030000", false, "values do not match container data"},
        {"nothing", "", false, "values do not match container data"},
        {"one payload byte", "0D000000 0300 0120 00000000 AA", true, "Payload data of invalid length (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        auto container = DXPTPResponseContainer::responseContainerWithContainerData(hex(c.bytes));
        EXPECT_EQ(container.has_value(), c.parses);
        EXPECT_EQ(console.count(QLatin1String(c.line)), 1);
        if (container) {
            EXPECT_TRUE(container->parameters().isEmpty());
            EXPECT_EQ(container->parameterAtIndex(0), 0u);
        }
    }
}

TEST(DXPTPDataContainer, BuildsDataPhases) {
    // A four-byte total size that counts itself comes first, then each key and value: 4 + 4 + 4 =
    // 12. With no pairs only the 4 remains, and unequal key and value counts give a null array.
    EXPECT_EQ(DXPTPDataContainer::payloadForUInt32Keys({0xD11C}, {4}), hex("0C000000 1CD10000 04000000"));
    EXPECT_EQ(DXPTPDataContainer::payloadForUInt32Keys({}, {}), hex("04000000"));
    EXPECT_TRUE(DXPTPDataContainer::payloadForUInt32Keys({1, 2}, {3}).isNull());
    // This property value is written as two little-endian bytes.
    EXPECT_EQ(DXPTPDataContainer::payloadForSetDevicePropertyWithValue(0x0118), hex("1801"));
}

TEST(DXPTPGenericContainer, NamesContainerTypes) {
    const QStringList names{"Unknown", "Command Block", "Data Block", "Response Block", "Event Block", "Reserved"};
    // Types 0 to 5 map to these names, and any larger type also reads as Reserved.
    for (uint16_t type = 0; type < 6; ++type) {
        EXPECT_EQ(DXPTPGenericContainer::stringForContainerType(type), names[type]);
    }
    EXPECT_EQ(DXPTPGenericContainer::stringForContainerType(0xFFFF), "Reserved");
}

TEST(Hex, ConvertsBothWays) {
    EXPECT_EQ(Hex::dataWithHexString("FFD8FF"), QByteArray("\xFF\xD8\xFF", 3));
    // An odd digit count is padded with a leading zero nibble, and non-hex characters count as 0,
    // so "zz1G" gives 00 10.
    EXPECT_EQ(Hex::dataWithHexString("abc"), QByteArray("\x0A\xBC", 2));
    EXPECT_EQ(Hex::dataWithHexString("zz1G"), QByteArray("\x00\x10", 2));
    EXPECT_TRUE(Hex::dataWithHexString("").isEmpty());

    QByteArray bytes;
    for (int i = 0; i < 33; ++i) {
        bytes.append(char(i));
    }
    // Lower-case hex in groups of four bytes, 32 bytes per line, so 33 bytes wrap onto a second
    // line that holds only 20.
    const QString text = Hex::hexString(bytes);
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("00010203 04050607 "));
    EXPECT_TRUE(lines[0].endsWith("1c1d1e1f "));
    EXPECT_EQ(lines[1], "20");
}

TEST(PartialBytes, ThrowsOutsideTheData) {
    const QByteArray data("abcdef");
    EXPECT_EQ(QByteArray(PartialBytes::bytesAtOffset(data, 2, 3), 3), QByteArray("cde"));
    // An offset equal to the size with length 0 is accepted. A range past the end or a negative
    // offset throws std::out_of_range.
    EXPECT_NO_THROW(PartialBytes::bytesAtOffset(data, 6, 0));
    EXPECT_THROW(PartialBytes::bytesAtOffset(data, 4, 3), std::out_of_range);
    EXPECT_THROW(PartialBytes::bytesAtOffset(data, -1, 1), std::out_of_range);
}
