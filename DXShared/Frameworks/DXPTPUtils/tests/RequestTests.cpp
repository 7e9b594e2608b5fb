/*
 * Checks that the request builders produce the expected operation code, parameters and data phase,
 * that a response block is either parsed or falls back to response code 0 when malformed, and that
 * the device validator accepts a device only when its reported operations cover the common list
 * plus the list picked by its USB vendor ID. All builder rows go through one loop, so a new
 * builder needs only a new row. The validator cases capture console output because each missing
 * operation is expected to print its own line.
 */
#include "ConsoleCapture.h"
#include "DXPTPCanonRequest.h"
#include "DXPTPDeviceInfo.h"
#include "DXPTPDeviceValidator.h"
#include "DXPTPNikonRequest.h"
#include "DXPTPResponse.h"
#include "SimulatedPtpCamera.h"

#include <gtest/gtest.h>

// Each row pairs a built request with the code, parameter list and data phase it must carry. An
// empty QByteArray means the request has no data phase.
TEST(DXPTPRequest, BuildersMakeTheirCommands) {
    struct Case {
        const char* name;
        DXPTPRequest request;
        uint16_t code;
        QList<uint32_t> parameters;
        QByteArray data;
    };
    // The rows cover DXPTPStandardRequest, DXPTPCanonRequest and DXPTPNikonRequest builders. A row
    // expecting an empty parameter list, such as "remote mode", checks that the builder adds no
    // parameters at all.
    const Case cases[] = {
        {"storage opcode", DXPTPStandardRequest::requestWithOpcode(0x1006, 7), 0x1006, {7}, {}},
        {"storage info", DXPTPStandardRequest::requestGetStorageInfoForStorageID(0x10001), 0x1005, {0x10001}, {}},
        {"object count", DXPTPStandardRequest::requestGetNumObjectsForStorageID(1), 0x1006, {1}, {}},
        {"handles", DXPTPStandardRequest::requestGetObjectHandlesForStorageID(1), 0x1007, {1}, {}},
        {"object info", DXPTPStandardRequest::requestGetObjectInfoForHandle(9), 0x1008, {9}, {}},
        {"object", DXPTPStandardRequest::requestGetObjectForHandle(9), 0x1009, {9}, {}},
        {"property", DXPTPStandardRequest::requestGetDeviceProperty(0x5007), 0x1015, {0x5007}, {}},
        {"battery", DXPTPStandardRequest::requestGetDeviceBatteryLevel(), 0x1015, {0x5001}, {}},
        {"set property",
         DXPTPStandardRequest::requestSetDeviceProperty(0x5007, 0x0118),
         0x1016,
         {0x5007},
         QByteArray::fromHex("1801")},
        {"remote mode", DXPTPCanonRequest::requestCanonGetRemoteMode(), 0x9113, {}, {}},
        {"set remote mode", DXPTPCanonRequest::requestCanonSetRemoteMode(1), 0x9114, {1}, {}},
        {"set event mode", DXPTPCanonRequest::requestCanonSetEventMode(2), 0x9115, {2}, {}},
        {"property ex",
         DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(
             DXPTPCanonRequest::devicePropertyExDataWithValue(4, 0xD11C)),
         0x9110,
         {},
         QByteArray::fromHex("0c0000001cd1000004000000")},
        {"live view", DXPTPCanonRequest::requestCanonGetLiveViewData(), 0x9153, {0x100000}, {}},
        {"canon object info", DXPTPCanonRequest::requestCanonGetObjectInfoForHandle(3), 0x9103, {3}, {}},
        {"canon object", DXPTPCanonRequest::requestCanonGetObjectForHandle(3), 0x9104, {3}, {}},
        {"partial",
         DXPTPCanonRequest::requestCanonGetPartitialObjectForHandle(3, 408000, 408000),
         0x9107,
         {3, 408000, 408000},
         {}},
        {"delete", DXPTPCanonRequest::requestCanonDeleteObjectForHandle(3), 0x9105, {3}, {}},
        {"capacity", DXPTPCanonRequest::requestCanonSetPCHDDCapacity(), 0x911A, {5000000, 4096, 1}, {}},
        {"request value", DXPTPCanonRequest::requestCanonRequestDevicePropertyValue(0xD1B0), 0x9127, {0xD1B0}, {}},
        {"mf drive", DXPTPNikonRequest::requestNikonMfDrive(), 0x9204, {1, 2}, {}},
        {"initiate", DXPTPNikonRequest::requestNikonInitiateCapture(), 0x90C0, {0xFFFFFFFF}, {}},
        {"release", DXPTPNikonRequest::requestNikonReleaseCapture(), 0x9207, {0xFFFFFFFF, 1}, {}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the row name to every failure inside this iteration, so a mismatch
        // points at its builder.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.operationCode(), c.code);
        // The lists are compared as ordered QLists, so parameters in the wrong order fail just as
        // missing ones do.
        EXPECT_EQ(c.request.commandContainer().parameters(), c.parameters);
        EXPECT_EQ(c.request.outData(), c.data);
        // The command block is a 12-byte header plus 4 bytes per parameter. For example, "partial"
        // has 3 parameters, giving 12 + 12 = 24 bytes, and "remote mode" has none, giving 12.
        EXPECT_EQ(c.request.commandData().size(), 12 + 4 * c.parameters.size());
    }
    // 16 bytes = 12 + 4 × 1 parameter. The fields are little-endian, so the length 16 appears as
    // 10000000, code 0x1015 as 1510 and parameter 0x5001 as 01500000. The transaction field here
    // is zero.
    EXPECT_EQ(DXPTPStandardRequest::requestGetDeviceBatteryLevel().commandData(),
              QByteArray::fromHex("10000000010015100000000001500000"));
    // Only the fixed prefix of the description is checked, so the text after "Opcode: " may change
    // without breaking this test.
    EXPECT_TRUE(DXPTPRequest::requestWithOperationCode(0x1001).description().startsWith("<DXPTPRequest>\nOpcode: "));
}

TEST(DXPTPResponse, ParsesTheBlockOrAnswersCodeZero) {
    // A 16-byte block with one parameter; the second argument is expected back unchanged as
    // inData.
    auto ok = DXPTPResponse::responseWithResponseData(QByteArray::fromHex("100000000300012005000000aa000000"), "data");
    EXPECT_EQ(ok->responseCode(), 0x2001);
    EXPECT_EQ(ok->inData(), QByteArray("data"));
    // Both checks include the trailing comma, so they also pin the separator used in the
    // description.
    EXPECT_TRUE(ok->description().contains("ContainerType: Response Block,"));
    EXPECT_TRUE(ok->description().contains("Number of Parameters: 1,"));

    // This block is 8 bytes, shorter than the 12-byte header and than the 9 bytes its own length
    // field states. The test expects no container and code 0 rather than a failure to build the
    // response.
    auto bad = DXPTPResponse::responseWithResponseData(QByteArray::fromHex("0900000003000120"), QByteArray());
    EXPECT_FALSE(bad->responseContainer());
    EXPECT_EQ(bad->responseCode(), 0);
}

// The validator is fed device infos that list chosen operations, and is paired with simulated
// cameras whose vendor ID selects the maker-specific list.
TEST(DXPTPDeviceValidator, ChecksTheCommonAndTheMakersOperations) {
    // Every info reports the model "Body", which is why the failure message below names "Device
    // Body".
    auto infoWith = [](QList<uint32_t> ops) {
        auto info = std::make_shared<DXPTPDeviceInfo>();
        info->setModel("Body");
        info->setSupportedOperations(ops);
        return info;
    };
    // The common list is checked for every device; canon and nikon below are the extra lists tied
    // to vendor IDs 1193 and 1200.
    const QList<uint32_t> common{0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1009, 0x100A, 0x100B};
    const QList<uint32_t> canon{0x9113, 0x9114, 0x9115, 0x9116, 0x911B, 0x911A, 0x911C, 0x910F, 0x9110};
    const QList<uint32_t> nikon{0x90C8, 0x90C7, 0x90C1, 0x90C0, 0x90CB, 0x9201, 0x9202};
    // Vendor ID 1000 matches neither maker list, so otherBody has no operation set.
    platform::SimulatedPtpCamera canonBody(1193), nikonBody(1200), otherBody(1000);

    EXPECT_TRUE(DXPTPDeviceValidator::doesDevice(&canonBody, infoWith(common + canon).get()));
    EXPECT_TRUE(DXPTPDeviceValidator::doesDevice(&nikonBody, infoWith(common + nikon).get()));

    {
        // ConsoleCapture collects the lines printed while it is in scope, so each block starts
        // from an empty capture.
        ConsoleCapture console;
        QList<uint32_t> missing = common + canon;
        missing.removeAll(0x911C);
        EXPECT_FALSE(DXPTPDeviceValidator::doesDevice(&canonBody, infoWith(missing).get()));
        // One removed code must give exactly one line; ASSERT stops here so that indexing
        // lines()[0] is never out of range.
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines()[0].startsWith("Device Body does not support: [code=0x911C"));
    }
    {
        ConsoleCapture console;
        QList<uint32_t> missing = common + nikon;
        // One common and one maker code are removed. Two lines show that both lists are checked
        // and that the check does not stop at the first gap.
        missing.removeAll(0x1002);
        missing.removeAll(0x90C1);
        EXPECT_FALSE(DXPTPDeviceValidator::doesDevice(&nikonBody, infoWith(missing).get()));
        EXPECT_EQ(console.lines().size(), 2);
    }
    {
        ConsoleCapture console;
        // Even with every listed code present, a vendor ID without a set is rejected, and
        // silently: no line is printed.
        EXPECT_FALSE(DXPTPDeviceValidator::doesDevice(&otherBody, infoWith(common + canon + nikon).get()));
        EXPECT_TRUE(console.lines().isEmpty());
    }
    // -1 cannot be a valid count, so the later checks prove the call writes the count on each
    // outcome.
    int count = -1;
    // The nikon set is returned as the kNikonOpcodes pointer itself, with no device info needed,
    // and 7 matches the seven codes in the nikon list above.
    EXPECT_EQ(DXPTPDeviceValidator::opcodeSetForDevice(&nikonBody, nullptr, &count),
              DXPTPDeviceValidator::kNikonOpcodes);
    EXPECT_EQ(count, 7);
    // With no set the pointer is null and the count is reset to 0.
    EXPECT_EQ(DXPTPDeviceValidator::opcodeSetForDevice(&otherBody, nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    // A count of 0 is expected to fail, even though the info holds all the common codes.
    EXPECT_FALSE(
        DXPTPDeviceValidator::doesDeviceInfo(infoWith(common).get(), DXPTPDeviceValidator::kRequiredOpcodes, 0));
}
