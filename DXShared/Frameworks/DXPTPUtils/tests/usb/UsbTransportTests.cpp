// GLib before Qt: GLib's headers name a struct member "signals", which Qt defines as a macro.
#include <umockdev.h>

#include "UsbCameraEmulator.h"

#include "DXPTPCanonRequest.h"
#include "DXPTPDataContainer.h"
#include "DXPTPDeviceInfo.h"
#include "DXPTPEvent.h"
#include "DXPTPNilSequence.h"
#include "DXPTPResponse.h"
#include "DXPTPSequenceGetObjectData.h"
#include "DXPTPSequenceSetPropData.h"
#include "UsbCameraMonitor.h"
#include "UsbPtpTransport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <libusb.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>

using platform::Error;
using platform::SimulatedPtpCamera;

namespace {

// umockdev's preload library, appended to LD_PRELOAD for the child.
const char* const kPreload = "libumockdev-preload.so.0";
// Set for the child process that runs with the preload library.
const char* const kChildMark = "FW_PTP_UNDER_UMOCKDEV";

// True only in the child started by runUnderUmockdev, which sets kChildMark.
bool underUmockdev() { return qEnvironmentVariableIsSet(kChildMark); }

// The emulated bus exists only in a process that runs with umockdev's preload library, so
// outside it each test runs itself again in such a process and reports what the child saw.
void runUnderUmockdev() {
    // The filter "Suite.Name" makes the child run just the current test.
    const QString test = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                         + "." + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preload = environment.value("LD_PRELOAD");
    // Appended to any existing LD_PRELOAD rather than replacing it.
    environment.insert("LD_PRELOAD", preload.isEmpty() ? kPreload : preload + ":" + kPreload);
    environment.insert(kChildMark, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test binary.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    ASSERT_TRUE(child.waitForStarted());
    // Two-minute limit; a hung child is killed so the parent still ends.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the test under umockdev did not end";
    }
    const QString output = QString::fromUtf8(child.readAll());
    // The dynamic loader reports a missing LD_PRELOAD library with this phrase.
    if (output.contains("cannot be preloaded")) {
        FAIL() << "umockdev's preload library is not installed: scripts/install-deps installs umockdev";
    }
    if (output.contains("umockdev cannot run here:")) {
        // The child prints this marker when the emulator cannot attach; the parent skips with the
        // text after it, up to the end of that line.
        GTEST_SKIP() << output.section("umockdev cannot run here:", 1).section('\n', 0, 0).toStdString();
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Checked as well because a filter matching no test would still exit with 0.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Set-up shared by the tests: a testbed with one emulated camera.
struct EmulatedBus {
    // camera is declared before emulator, so it is built first and the emulator's reference to it
    // is valid.
    explicit EmulatedBus(uint16_t vendorID) : camera(vendorID), emulator(camera, 0x3218) {
        testbed = umockdev_testbed_new();
        QString error;
        attached = emulator.attach(testbed, &error);
        attachError = error;
    }
    // The testbed is released here; the emulator, which releases its ioctl handler, and then the
    // camera are destroyed after this body.
    ~EmulatedBus() {
        if (testbed) {
            g_object_unref(testbed);
        }
    }
    SimulatedPtpCamera camera;
    UsbCameraEmulator emulator;
    UMockdevTestbed* testbed = nullptr;
    bool attached = false;
    QString attachError;
};

// Event records in arrival order.
struct EventSink {
    // Called for each event; notifies waiters after every append.
    void operator()(const QByteArray& record) {
        std::lock_guard guard(mutex);
        records.append(record);
        arrived.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex);
        // Waits up to 10 seconds; false means fewer than count records arrived.
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return records.size() >= count; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    QList<QByteArray> records;
};

} // namespace

TEST(UsbPtpTransport, SessionDeviceInfoCaptureDownloadAndEvents) {
    if (!underUmockdev()) {
        runUnderUmockdev();
        return;
    }
    // 1193 must come back as info.vendorID through the emulated descriptors and sysfs attributes.
    EmulatedBus bus(1193);
    if (!bus.attached) {
        std::printf("umockdev cannot run here: %s\n", qPrintable(bus.attachError));
        GTEST_SKIP();
    }
    Error error;
    auto context = platform::UsbContext::create(&error);
    ASSERT_TRUE(context) << error.localizedDescription().toStdString();
    platform::UsbCameraMonitor monitor(context);
    const QList<platform::UsbCameraInfo> cameras = monitor.cameras();
    ASSERT_EQ(cameras.size(), 1);
    const platform::UsbCameraInfo& info = cameras.first();
    EXPECT_EQ(info.vendorID, 1193);
    EXPECT_EQ(info.productID, 0x3218);
    EXPECT_EQ(info.bulkIn, UsbCameraEmulator::kBulkIn);
    EXPECT_EQ(info.bulkOut, UsbCameraEmulator::kBulkOut);
    EXPECT_EQ(info.interruptIn, UsbCameraEmulator::kInterruptIn);
    EXPECT_EQ(info.bulkMaxPacketSize, UsbCameraEmulator::kMaxPacketSize);

    // Opening claims the interface and starts a session before it returns.
    auto transport = platform::UsbPtpTransport::open(context, info, &error);
    ASSERT_TRUE(transport) << error.localizedDescription().toStdString();
    ASSERT_FALSE(bus.camera.receivedCommands().isEmpty());
    EXPECT_EQ(bus.camera.receivedCommands().first().operationCode, 0x1002) << "opening starts a session";
    EXPECT_EQ(bus.camera.receivedCommands().first().parameter(0), 1u);
    EventSink events;
    // std::ref passes the sink by reference, so records land in events rather than in a copy.
    transport->setEventHandler(std::ref(events));

    // The library's own requests and sequences, over USB.
    DXPTPNilSequence requests;
    auto response = requests.executeRequest(DXPTPRequest::requestWithOperationCode(0x1001), transport.get(), &error);
    ASSERT_TRUE(response) << error.localizedDescription().toStdString();
    EXPECT_EQ(response->responseCode(), 0x2001);
    auto deviceInfo = DXPTPDeviceInfo::deviceInfoWithData(response->inData());
    ASSERT_TRUE(deviceInfo);
    EXPECT_EQ(deviceInfo->model(), "Simulated EOS");
    // Transaction ids come from the transport, and the emulator writes the command's id into each
    // response.
    EXPECT_EQ(response->responseContainer()->transactionID(), 1u) << "the transport numbers the session's transactions";

    // Data phases to the camera: a short one, and one whose container fills its last packet
    // exactly and so is ended by a zero-length packet.
    DXPTPSequenceSetPropData setBattery;
    // A two-byte value keeps the container well below one packet, so no zero-length packet
    // follows.
    EXPECT_FALSE(setBattery.executeWithDevice(transport.get(), 0x5001, 0x0050, &error).isNull())
        << error.localizedDescription().toStdString();
    EXPECT_EQ(bus.camera.property(0x5001), QByteArray("\x50\x00", 2));
    EXPECT_EQ(bus.emulator.zeroLengthPacketsReceived(), 0);
    QList<uint32_t> keys, values;
    // With 62 keys, the assert below confirms the data container fills exactly one 512-byte
    // packet.
    for (uint32_t i = 0; i < 62; ++i) {
        keys.append(0xD000 + i);
        values.append(i);
    }
    const QByteArray pairs = DXPTPDataContainer::payloadForUInt32Keys(keys, values);
    ASSERT_EQ(12 + pairs.size(), UsbCameraEmulator::kMaxPacketSize);
    response = requests.executeRequest(DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(pairs),
                                       transport.get(), &error);
    ASSERT_TRUE(response) << error.localizedDescription().toStdString();
    EXPECT_EQ(response->responseCode(), 0x2001);
    // The host must end that exact-packet transfer with a zero-length packet, which the emulator
    // counts.
    EXPECT_EQ(bus.emulator.zeroLengthPacketsReceived(), 1);
    // Key 0xD000 + 61 = 0xD03D holds 61 (0x3D) as four little-endian bytes.
    EXPECT_EQ(bus.camera.property(0xD03D), QByteArray("\x3d\0\0\0", 4));

    // Take a picture: the camera announces it on the interrupt endpoint.
    SimulatedPtpCamera::Object picture;
    picture.handle = 0x0001A001;
    picture.storageID = 0x00010001;
    picture.filename = "IMG_0001.JPG";
    // 2000 * 512 - 12 bytes plus the 12-byte header give a 1,024,000-byte data container, exactly
    // 2000 packets, so queueIn adds a zero-length packet.
    picture.data = QByteArray(2000 * UsbCameraEmulator::kMaxPacketSize - 12, '\0');
    for (qsizetype i = 0; i < picture.data.size(); ++i) {
        // A varying byte pattern, so dropped, repeated or misplaced chunks fail the comparison.
        picture.data[i] = char((i * 13) ^ (i >> 9));
    }
    bus.camera.setCaptureObjects({picture});
    response = requests.executeRequest(DXPTPRequest::requestWithOperationCode(0x100E), transport.get(), &error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseCode(), 0x2001);
    // Events arrive asynchronously on the interrupt endpoint, hence the wait.
    ASSERT_TRUE(events.waitFor(2));
    auto added = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(events.records[0]);
    auto complete = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(events.records[1]);
    ASSERT_TRUE(added && complete);
    EXPECT_EQ(added->eventCode(), 0x4002);
    EXPECT_EQ(added->eventParameter(), picture.handle);
    // The emulator strips a zero first parameter, so this event's container is the bare 12-byte
    // header.
    EXPECT_EQ(complete->eventCode(), 0x400D) << "an event without parameters still arrives";

    // Download it: about a megabyte whose data container ends on a packet boundary, so the
    // camera sends a zero-length packet before its response.
    DXPTPSequenceGetObjectData download;
    const QByteArray data = download.executeWithDevice(transport.get(), added->eventParameter(), &error);
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(data.size(), picture.data.size());
    EXPECT_TRUE(data == picture.data);

    // Class requests on the control endpoint.
    EXPECT_EQ(transport->deviceStatus(&error), std::optional<uint16_t>(0x2001));
    EXPECT_TRUE(transport->cancelTransaction(7, &error));
    // deviceStatus sends 0x67 and cancelTransaction sends 0x64, recorded in that order.
    EXPECT_EQ(bus.emulator.classRequests(), (QList<int>{0x67, 0x64}));

    // A refused request comes back as a response, not as a failure of the link.
    response = requests.executeRequest(DXPTPRequest::requestWithOperationCode(0x1009, 0xDEAD), transport.get(), &error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseCode(), 0x2009);

    // Destroying the transport closes the session.
    transport.reset();
    EXPECT_EQ(bus.camera.receivedOperationCodes().last(), 0x1003) << "closing ends the session";
}

TEST(UsbPtpTransport, ACameraHeldByAnotherProgramGivesAClearError) {
    if (!underUmockdev()) {
        runUnderUmockdev();
        return;
    }
    EmulatedBus bus(1200);
    if (!bus.attached) {
        std::printf("umockdev cannot run here: %s\n", qPrintable(bus.attachError));
        GTEST_SKIP();
    }
    // Set before open, so the interface claim fails with EBUSY.
    bus.emulator.setHeldByAnotherProgram(true);
    Error error;
    auto context = platform::UsbContext::create(&error);
    ASSERT_TRUE(context);
    // Listing cameras does not claim the interface, so the held camera is still found.
    const QList<platform::UsbCameraInfo> cameras = platform::UsbCameraMonitor(context).cameras();
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_FALSE(platform::UsbPtpTransport::open(context, cameras.first(), &error));
    EXPECT_EQ(error.code(), LIBUSB_ERROR_BUSY);
    EXPECT_TRUE(error.localizedDescription().contains("in use by another program"))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(bus.camera.receivedCommands().isEmpty()) << "nothing is sent to a camera we could not claim";

    // Same context and camera info; now the claim succeeds.
    bus.emulator.setHeldByAnotherProgram(false);
    auto transport = platform::UsbPtpTransport::open(context, cameras.first(), &error);
    EXPECT_TRUE(transport) << error.localizedDescription().toStdString();
}
