/*
 * Runs the concrete sequences end to end against a simulated camera. The tests cover listing
 * storages, building a storage's object tree, downloading objects and their infos, reading and
 * writing properties, the DXPTPSequenceCanon tethering sequences, and DXPTPSequenceFactory, which
 * hands out sequences by vendor ID and reported operations. The helpers fill the camera with
 * storages and objects, and make<T> creates each sequence with the fixture's manual clock
 * attached. Most tests also script one refusing response code, to check that the sequence stops
 * there and reports error 9001.
 */
#include "ConsoleCapture.h"
#include "DXICCameraFile.h"
#include "DXICCameraFolder.h"
#include "DXPTPCanonDeviceInfoEx.h"
#include "DXPTPNilSequence.h"
#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPSequenceCanonDisableTethering.h"
#include "DXPTPSequenceCanonEnableTethering.h"
#include "DXPTPSequenceCanonGetDeviceInfoEx.h"
#include "DXPTPSequenceCanonIsTetheringEnabled.h"
#include "DXPTPSequenceFactory.h"
#include "DXPTPSequenceGetObject.h"
#include "DXPTPSequenceGetObjectData.h"
#include "DXPTPSequenceGetObjectInfo.h"
#include "DXPTPSequenceGetPropBatteryLevel.h"
#include "DXPTPSequenceGetStorageInfos.h"
#include "DXPTPSequenceGetStorageObjectInfos.h"
#include "DXPTPSequenceSetPropData.h"
#include "DXPTPStorageInfo.h"
#include "PtpDataWriter.h"
#include "SequenceTestSupport.h"

#include <gtest/gtest.h>

using platform::Error;
using platform::SimulatedPtpCamera;

namespace {

// Every object is placed on storage 0x00010001, the ID addCard gives its card. A parent of 0 puts
// the object at the top of the storage.
SimulatedPtpCamera::Object object(uint32_t handle, uint32_t parent, uint16_t format, const QString& name,
                                  const QByteArray& data = {}) {
    SimulatedPtpCamera::Object o;
    o.handle = handle;
    o.storageID = 0x00010001;
    o.parentObject = parent;
    o.objectFormat = format;
    o.filename = name;
    o.data = data;
    return o;
}

// Capacity is fixed; only the ID and description change between storages.
SimulatedPtpCamera::Storage storage(uint32_t id, const QString& description) {
    SimulatedPtpCamera::Storage s;
    s.storageID = id;
    s.storageDescription = description;
    s.maxCapacity = 32000000000ull;
    return s;
}

// A memory card with DCIM/100CANON holding two pictures.
void addCard(SimulatedPtpCamera& camera) {
    // Folders use format 0x3001 and pictures 0x3801; the tree test expects the former as
    // DXICCameraFolder and the latter as images. Each picture's data is its content, so "first"
    // makes an object of 5 bytes.
    camera.addStorage(storage(0x00010001, "SD"));
    camera.addObject(object(1, 0, 0x3001, "DCIM"));
    camera.addObject(object(2, 1, 0x3001, "100CANON"));
    camera.addObject(object(3, 2, 0x3801, "IMG_0001.JPG", "first"));
    camera.addObject(object(4, 2, 0x3801, "IMG_0002.JPG", "second"));
}

// Creates the sequence through DXPTPSequence::sequence<T> and sets the fixture's clock on it, so
// any timeout follows the manual clock.
template <typename T>
std::unique_ptr<T> make(SimulatedCameraFixture& fx) {
    auto sequence = DXPTPSequence::sequence<T>();
    sequence->setClock(fx.clock);
    return sequence;
}

} // namespace

TEST(DXPTPStorageSequences, ListsStoragesWithAMedium) {
    SimulatedCameraFixture fx(1193);
    // Storage 0x00020000 is expected to be left out of the result, while 0x00010001 is kept.
    fx.camera.addStorage(storage(0x00020000, "empty slot"));
    fx.camera.addStorage(storage(0x00010001, "SD"));
    Error error;
    auto result = make<DXPTPSequenceGetStorageInfos>(fx)->executeWithDevice(&fx.camera, &error);
    // std::any_cast throws std::bad_any_cast if the sequence returned any other type.
    auto infos = std::any_cast<DXPTPSequenceGetStorageInfos::StorageInfos>(result);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0]->storageID(), 0x00010001u);
    EXPECT_EQ(infos[0]->storageDescription(), "SD");
    EXPECT_TRUE(error.isNull());
    // Only one 0x1005 was sent: storage info is fetched just for the storage that is kept.
    EXPECT_EQ(fx.camera.receivedOperationCodes(), (QList<uint16_t>{0x1004, 0x1005}));

    // With 0x1004 refused, the result is empty and the error is 9001.
    fx.camera.scriptResponse(0x1004, 0x2019);
    EXPECT_FALSE(make<DXPTPSequenceGetStorageInfos>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(error.code(), 9001);
}

TEST(DXPTPStorageSequences, BuildsTheObjectTreeOfAStorage) {
    SimulatedCameraFixture fx(1193);
    addCard(fx.camera);
    // A faulty camera lists one handle twice.
    fx.camera.setHandler(0x1007, [](const SimulatedPtpCamera::Command&) {
        SimulatedPtpCamera::Answer a;
        // Handles arrive out of order, and handle 2 appears twice.
        a.dataIn = platform::PtpDataWriter().u32Array({4, 2, 3, 1, 2}).data();
        return a;
    });
    DXPTPStorageInfo card;
    card.setStorageID(0x00010001);
    Error error;
    auto root = make<DXPTPSequenceGetStorageObjectInfos>(fx)->executeWithDevice(&fx.camera, card, &error);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "DCIM");
    // The repeated handle 2 must still give a single 100CANON folder under DCIM.
    ASSERT_EQ(root->compositeChildren().size(), 1);
    auto* folder = dynamic_cast<DXICCameraFolder*>(root->compositeChildren()[0].get());
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->contents().size(), 2);
    // Handle 4 came first in the list, yet IMG_0001 is expected first. The path joins the names
    // from DCIM down with "/".
    EXPECT_EQ(folder->contents()[0]->fileSystemPath(), "DCIM/100CANON/IMG_0001.JPG");
    EXPECT_EQ(folder->contents()[1]->kind(), platform::CameraItem::Kind::Image);

    // A refused handle listing yields no root and error 9001.
    fx.camera.scriptResponse(0x1007, 0x2008);
    EXPECT_FALSE(make<DXPTPSequenceGetStorageObjectInfos>(fx)->executeWithDevice(&fx.camera, card, &error));
    EXPECT_EQ(error.code(), 9001);
}

TEST(DXPTPObjectSequences, DownloadObjectsAndTheirInfos) {
    SimulatedCameraFixture fx(1193);
    addCard(fx.camera);
    Error error;
    auto info = make<DXPTPSequenceGetObjectInfo>(fx)->executeWithDevice(&fx.camera, 3, &error);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->handle(), 3u);
    // 5 is the length of the data "first" stored on handle 3.
    EXPECT_EQ(info->objectCompressedSize(), 5u);

    auto object = make<DXPTPSequenceGetObject>(fx)->executeWithDevice(&fx.camera, info, &error);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->data(), QByteArray("first"));
    ASSERT_TRUE(object->file());
    EXPECT_EQ(object->file()->name(), "IMG_0001.JPG");
    EXPECT_EQ(object->file()->fileSize(), 5);
    // The summary is expected to end with the data length in this exact form.
    EXPECT_EQ(object->summaryString().right(26), "\n Data-Length: <NSData: 5>");

    // Handle 99 does not exist on the card, so both the object and the info request fail.
    auto gone = std::make_shared<DXPTPObjectInfo>();
    gone->setHandle(99);
    EXPECT_FALSE(make<DXPTPSequenceGetObject>(fx)->executeWithDevice(&fx.camera, gone, &error));
    EXPECT_EQ(error.code(), 9001);
    EXPECT_TRUE(error.userInfo().isEmpty()); // 0x2009: no entry of its own, no description
    EXPECT_FALSE(make<DXPTPSequenceGetObjectInfo>(fx)->executeWithDevice(&fx.camera, 99, &error));
}

TEST(DXPTPObjectSequences, ADownloadThatNeverAnswersReportsTheTimeOut) {
    SimulatedCameraFixture fx(1193);
    addCard(fx.camera);
    // A 60-second delay means only the 10-second timeout can end the download.
    fx.camera.scriptDelay(0x1009, platform::cameraSeconds(60));
    auto download = make<DXPTPSequenceGetObjectData>(fx);
    Error error;
    auto running =
        SimulatedCameraFixture::onWorker([&] { return download->executeWithDevice(&fx.camera, 3u, &error); });
    // The two waiters are the download's wait and the camera's delayed answer.
    ASSERT_TRUE(fx.clock->waitForWaiters(2));
    fx.clock->advanceSeconds(10);
    ASSERT_TRUE(finishesSoon(running));
    // On timeout the data comes back as a null QByteArray, not an empty one.
    EXPECT_TRUE(running.get().isNull());
    EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout);
}

TEST(DXPTPPropertySequences, ReadAndWriteProperties) {
    SimulatedCameraFixture fx(1200);
    // One byte of 0x5A is expected to read as a battery level of 90.
    fx.camera.setProperty(0x5001, QByteArray(1, char(0x5A)));
    // Little-endian 90 01 is 0x0190, which is 400, the text the decoder is expected to give.
    fx.camera.setProperty(0x5007, QByteArray::fromHex("9001"));
    Error error;
    auto battery = make<DXPTPSequenceGetPropBatteryLevel>(fx)->executeWithDevice(&fx.camera, &error);
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(std::any_cast<int>(battery), 90);

    const QByteArray aperture =
        make<DXPTPSequenceGetPropData>(fx)->executeWithDevice(&fx.camera, uint16_t(0x5007), &error);
    EXPECT_EQ(DXPTPSequenceGetPropData::stringFromUint16PropData(aperture), "400");

    // 0x0118 is stored little-endian as 18 01, the same data phase the set-property builder
    // produces.
    const QByteArray written =
        make<DXPTPSequenceSetPropData>(fx)->executeWithDevice(&fx.camera, 0x5007, 0x0118, &error);
    EXPECT_FALSE(written.isNull());
    EXPECT_EQ(fx.camera.property(0x5007), QByteArray::fromHex("1801"));
    // An unknown property is expected to come back null with error 9001.
    EXPECT_TRUE(make<DXPTPSequenceSetPropData>(fx)->executeWithDevice(&fx.camera, 0xD999, 1, &error).isNull());
    EXPECT_EQ(error.code(), 9001);

    // An empty battery value gives no result, rather than a level of 0.
    fx.camera.setProperty(0x5001, QByteArray(""));
    EXPECT_FALSE(make<DXPTPSequenceGetPropBatteryLevel>(fx)->executeWithDevice(&fx.camera, &error).has_value());
}

TEST(DXPTPPropertySequences, DecodesValues) {
    const QByteArray ff = QByteArray::fromHex("FFFF");
    // The same two bytes read as -1 when signed and as 65535 when unsigned.
    EXPECT_EQ(DXPTPSequenceGetPropData::int16FromPropData(ff), -1);
    EXPECT_EQ(DXPTPSequenceGetPropData::uint16FromPropData(ff), 65535);
    EXPECT_EQ(DXPTPSequenceGetPropData::uint8FromPropData(QByteArray::fromHex("5A")), 0x5A);
    // A single byte is too short for a uint16, and the decoder is expected to return 0, as it does
    // for empty data.
    EXPECT_EQ(DXPTPSequenceGetPropData::uint16FromPropData(QByteArray::fromHex("5A")), 0);
    EXPECT_EQ(DXPTPSequenceGetPropData::uint8FromPropData(QByteArray()), 0);
    EXPECT_EQ(DXPTPSequenceGetPropData::stringFromUint8PropData(QByteArray::fromHex("FF")), "255");
}

TEST(DXPTPCanonTethering, EnableAndDisableSwitchTheCameraInOrder) {
    SimulatedCameraFixture fx(1193);
    Error error;
    auto enable = make<DXPTPSequenceCanonEnableTethering>(fx);
    // On success the result holds the sequence's own pointer.
    auto result = enable->executeWithDevice(&fx.camera, &error);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::any_cast<DXPTPSequence*>(result), enable.get());
    // Enabling sends 0x9114, 0x9115, 0x9110 and 0x911A in this order, the same codes as the
    // builder rows for these steps.
    EXPECT_EQ(fx.camera.receivedOperationCodes(), (QList<uint16_t>{0x9114, 0x9115, 0x9110, 0x911A}));
    EXPECT_EQ(fx.camera.receivedCommands()[3].parameters, (QList<uint32_t>{5000000, 4096, 1}));
    EXPECT_EQ(fx.camera.canonRemoteMode(), 1u);
    EXPECT_EQ(fx.camera.canonEventMode(), 2u);
    // The property write leaves 0xD11C holding the 32-bit value 4, the value the property-ex
    // builder row encodes.
    EXPECT_EQ(fx.camera.property(0xD11C), platform::PtpDataWriter().u32(4).data());

    auto enabled = make<DXPTPSequenceCanonIsTetheringEnabled>(fx)->executeWithDevice(&fx.camera, &error);
    EXPECT_TRUE(std::any_cast<bool>(enabled));

    auto disable = make<DXPTPSequenceCanonDisableTethering>(fx);
    EXPECT_TRUE(disable->executeWithDevice(&fx.camera, &error).has_value());
    // Enable sent 4 commands and the enabled check 1, so disable's commands start at index 5; it
    // undoes the steps in reverse order.
    EXPECT_EQ(fx.camera.receivedOperationCodes().mid(5), (QList<uint16_t>{0x9110, 0x9115, 0x9114}));
    EXPECT_EQ(fx.camera.canonRemoteMode(), 0u);
    EXPECT_EQ(fx.camera.property(0xD11C), platform::PtpDataWriter().u32(2).data());
    EXPECT_FALSE(
        std::any_cast<bool>(make<DXPTPSequenceCanonIsTetheringEnabled>(fx)->executeWithDevice(&fx.camera, &error)));
}

TEST(DXPTPCanonTethering, StopsAtTheFirstRefusal) {
    SimulatedCameraFixture fx(1193);
    // 0x9115 is refused, so enabling must stop after two commands without sending 0x9110 or
    // 0x911A.
    fx.camera.scriptResponse(0x9115, 0xA102);
    Error error;
    EXPECT_FALSE(make<DXPTPSequenceCanonEnableTethering>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(fx.camera.receivedOperationCodes(), (QList<uint16_t>{0x9114, 0x9115}));
    EXPECT_EQ(error.code(), 9001);
    // The raw refusal code is kept as the underlying error.
    EXPECT_EQ(error.userInfo().value(platform::UnderlyingErrorKey).value<Error>().code(), 0xA102);

    // Enable sent 2 commands before stopping, so the disable's commands start at index 2; its
    // first step is refused and nothing follows.
    fx.camera.scriptResponse(0x9110, 0x2019);
    EXPECT_FALSE(make<DXPTPSequenceCanonDisableTethering>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(fx.camera.receivedOperationCodes().mid(2), (QList<uint16_t>{0x9110}));
    // Unlike the refusal during enable, this failure is expected to carry no userInfo at all.
    EXPECT_TRUE(error.userInfo().isEmpty());
}

TEST(DXPTPCanonTethering, RemoteModeAndExtendedInfo) {
    SimulatedCameraFixture fx(1193);
    // A remote-mode answer of parameters 1 and 1 is expected to read as tethering not enabled.
    fx.camera.setHandler(0x9113, [](const SimulatedPtpCamera::Command&) {
        SimulatedPtpCamera::Answer a;
        a.parameters = {1, 1};
        return a;
    });
    Error error;
    EXPECT_FALSE(
        std::any_cast<bool>(make<DXPTPSequenceCanonIsTetheringEnabled>(fx)->executeWithDevice(&fx.camera, &error)));

    // The supported events are given unsorted, and the parsed info is expected to list them
    // ascending.
    fx.camera.setCanonDeviceInfoEx({0xC186, 0xC101}, {0xD11C}, {1});
    auto ex = make<DXPTPSequenceCanonGetDeviceInfoEx>(fx)->executeWithDevice(&fx.camera, &error);
    auto info = std::any_cast<std::shared_ptr<DXPTPCanonDeviceInfoEx>>(ex);
    EXPECT_EQ(info->supportedEvents(), (QList<uint32_t>{0xC101, 0xC186}));

    // Refusing 0x9108 makes the extended-info sequence return no result with error 9001.
    fx.camera.scriptResponse(0x9108, 0x2005);
    EXPECT_FALSE(make<DXPTPSequenceCanonGetDeviceInfoEx>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(error.code(), 9001);
}

TEST(DXPTPSequenceFactory, HandsOutSequencesByMakerAndPurpose) {
    SimulatedCameraFixture canon(1193);
    SimulatedCameraFixture nikon(1200);
    // Vendor ID 0x1234 matches neither maker, so this camera gets no tethering sequence.
    SimulatedCameraFixture other(0x1234);
    // deviceInfo reads each camera's GetDeviceInfo through a nil sequence, so the infos list the
    // operations each simulated camera reports.
    auto canonInfo = canon.deviceInfo();
    auto nikonInfo = nikon.deviceInfo();
    ASSERT_TRUE(canonInfo && nikonInfo);
    DXPTPSequenceFactory& factory = DXPTPSequenceFactory::defaultFactory();
    // defaultFactory returns the same instance on every call.
    EXPECT_EQ(&factory, &DXPTPSequenceFactory::defaultFactory());
    EXPECT_EQ(factory.keyString("DXPTPSequenceCapture", 1193), "DXPTPSequenceCapture_usbVendorID_1193");

    auto tether = factory.enableTetheringSequenceForDevice(&canon.camera, canonInfo);
    EXPECT_TRUE(dynamic_cast<DXPTPSequenceCanonEnableTethering*>(tether.get()));
    // The factory attaches the device info it was given to the sequence it hands out.
    EXPECT_EQ(tether->deviceInfo(), canonInfo);

    auto nikonTether = factory.enableTetheringSequenceForDevice(&nikon.camera, nikonInfo);
    // A camera without a maker-specific sequence gets a DXPTPNilSequence, which leaves the
    // caller's error untouched when run.
    ASSERT_TRUE(dynamic_cast<DXPTPNilSequence*>(nikonTether.get()));
    Error untouched = Error::withDescription("x", 7, "before");
    EXPECT_FALSE(nikonTether->executeWithDevice(&nikon.camera, &untouched).has_value());
    EXPECT_EQ(untouched.code(), 7);

    ConsoleCapture console;
    // When the maker has no sequence for this purpose, the factory falls back to the nil sequence
    // and prints one warning line.
    auto af = factory.setAFDriveEnabled(true, &canon.camera, canonInfo);
    EXPECT_TRUE(dynamic_cast<DXPTPNilSequence*>(af.get()));
    EXPECT_EQ(
        console.count("!!! WARNING !!! DXPTPNilSequence does not implement protocoll DXPTPSequenceSetPropDataProtocol"),
        1);

    // Another maker, or a camera missing a required operation, gets nothing.
    EXPECT_FALSE(factory.enableTetheringSequenceForDevice(&other.camera, other.deviceInfo()));
    // Once the info lists only 0x1001, the required operations are missing and no disable sequence
    // is handed out.
    canonInfo->setSupportedOperations({0x1001});
    EXPECT_FALSE(factory.disableTetheringSequenceForDevice(&canon.camera, canonInfo));
}
