// The whole link against the fake camera on loopback: connect, authorise, stream, capture,
// disconnect, reconnect, and the camera's misbehaviours.
#include "FakeCamera.h"
#include "FakePictures.h"
#include "OCPConstants.h"
#include "OCPSocketDevice.h"
#include "OCPTestSupport.h"
#include "OcuportError.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

using namespace ocptest;
using namespace std::chrono_literals;

namespace {

// Delegate callbacks may come from the device's threads. The mutex guards both fields, and the
// getters return copies under that lock.
class DelegateRecorder : public OCPDeviceDelegate {
public:
    void deviceConnectionEstablished(const std::shared_ptr<OCPDevice>&) override {
        std::lock_guard lock(m);
        ++established;
    }
    // A null error stands for a close the device judged to be clean.
    void deviceConnectionDidClose(const std::shared_ptr<OCPDevice>&, const platform::Error& error) override {
        std::lock_guard lock(m);
        closes.append(error);
    }
    int establishedCount() {
        std::lock_guard lock(m);
        return established;
    }
    QList<platform::Error> closeErrors() {
        std::lock_guard lock(m);
        return closes;
    }
    std::mutex m;
    int established = 0;
    QList<platform::Error> closes;
};

// Peak resident memory of this process in KiB.
qint64 peakMemoryKiB() {
    // The high-water mark is read from Linux procfs. If the file can't be read, 0 is returned, and
    // the memory check then compares zeros.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // For "VmHWM:   123456 kB", mid(6) and trimmed() give "123456 kB". The first field is
            // the number in KiB.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// Link builds a fake camera and a NetService that is already resolved, so no mDNS is needed. It
// also creates a socket device aimed at the camera's loopback port. The delegate and client are
// declared before the device, and the destructor releases the device first.
struct Link {
    explicit Link(FakeCameraOptions options) : camera(options) {
        EXPECT_TRUE(camera.listen());
        auto service = platform::NetService::create(options.name, "_dxcam._tcp.", "local.");
        // setResolved fills in the host, port, addresses and TXT data by hand. A browse would
        // normally supply these.
        service->setResolved(
            "localhost.", camera.port(), {QHostAddress::LocalHost},
            platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(options, QDateTime::currentDateTimeUtc())));
        device = OCPSocketDevice::create("127.0.0.1", camera.port(), service);
        device->setDelegate(&delegate);
        device->becomeVideoTarget(&client);
    }
    ~Link() {
        // cleanup() runs before the last reference is dropped here, so the device can let go of
        // its socket and targets.
        device->cleanup();
        std::weak_ptr<OCPSocketDevice> gone = device;
        device.reset();
        // Work still queued holds the device and lets it go on the main thread: wait for
        // that, so that no device outlives its test.
        EXPECT_TRUE(waitUntil([&] { return gone.expired(); }));
    }

    // connectWithError only starts the connection. Authorisation arrives later, so it is polled.
    bool connectAndAuthorise() {
        platform::Error error;
        return device->connectWithError(&error) && waitUntil([&] { return device->isAuthorized(); });
    }

    FakeCamera camera;
    DelegateRecorder delegate;
    RecordingClient client;
    std::shared_ptr<OCPSocketDevice> device;
};

FakeCameraOptions streaming(int type, int count) {
    FakeCameraOptions o;
    o.previewType = type;
    o.previewSize = QSize(160, 120);
    o.previewCount = count;
    return o;
}

} // namespace

TEST(OcuportLoopback, StreamsAHundredPicturesOfEachKindInOrder) {
    // Each kind gets a fresh camera and device, so state from one kind can't leak into the next.
    for (int type : {OCPImageDataTypeJPEG, OCPImageDataTypePNG, OCPImageDataTypeYUV420, OCPImageDataTypeH264}) {
        Link link(streaming(type, 100));
        ASSERT_TRUE(link.connectAndAuthorise()) << type;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto p = link.client.previews();
                return !p.isEmpty() && FakePictures::frameNumber(*p.last().image) == 99;
            },
            20000))
            << "type " << type << ": the last picture did not arrive";
        // The camera counts what it sent, even when the client dropped some on the way.
        EXPECT_EQ(link.camera.statistics().previewsSent, 100);
        // A busy main thread may skip previews, never reorder them or show a wrong one.
        EXPECT_LE(link.client.previewCount(), 100);
        int previous = -1;
        // RecordingClient keeps only the last eight previews. So the order check covers those
        // eight, and previewCount() counts the rest.
        for (const auto& p : link.client.previews()) {
            const int n = FakePictures::frameNumber(*p.image);
            EXPECT_GT(n, previous) << "type " << type;
            previous = n;
            EXPECT_EQ(p.image->width(), 160);
            EXPECT_FALSE(p.description.value(kOCPImageDecoderImageInfoIsCaptureImage).toBool());
        }
        EXPECT_EQ(link.delegate.establishedCount(), 1);
        EXPECT_TRUE(link.delegate.closeErrors().isEmpty());
        // The camera heard the client: its identifier, the document size, the preferred capture type.
        const QVariantMap info = link.camera.statistics().lastClientInfo;
        EXPECT_EQ(info.value(kOCPClientInfoIdentifier).toString(), link.device->clientIdentifier());
        EXPECT_EQ(info.value(kOCPClientInfoDocumentWidth).toDouble(), 640.0);
        EXPECT_EQ(info.value(kOCPClientInfoPreferredCaptureImageDataType).toInt(), OCPImageDataTypeYUV420);
    }
}

TEST(OcuportLoopback, CapturesDisconnectsAndConnectsAgain) {
    Link link(streaming(OCPImageDataTypeJPEG, 5));
    NotificationRecorder notes({OCPDeviceDidBeginCapturingNotification, OCPDeviceDidFinishCapturingNotification,
                                OCPDeviceCaptureImageTransferProgressNotification,
                                OCPDeviceCaptureImageTransferDidFinishNotification});
    ASSERT_TRUE(link.connectAndAuthorise());
    // Focus and battery are read only after the interface status has gone both ways.
    ASSERT_TRUE(
        waitUntil([&] { return link.device->hasReceivedInterfaceStatus() && link.device->hasSentInterfaceStatus(); }));
    EXPECT_TRUE(link.device->hasFocus());
    EXPECT_FLOAT_EQ(link.device->batteryLevel(), 0.75f);

    ASSERT_TRUE(link.device->captureForObject(&link.client, QSizeF(640, 480)));
    ASSERT_TRUE(waitUntil([&] { return !link.client.captures().isEmpty(); }));
    const auto capture = link.client.captures()[0];
    EXPECT_EQ(capture.image->width(), 640);
    // Frame 200 is outside the preview range of 0 to 4, so a preview can't pass for the capture.
    EXPECT_EQ(FakePictures::frameNumber(*capture.image), 200);
    EXPECT_TRUE(capture.description.value(kOCPImageDecoderImageInfoIsCaptureImage).toBool());
    EXPECT_TRUE(capture.description.value(kOCPImageDecoderImageInfoStillImageCapture).toBool());
    EXPECT_EQ(link.camera.statistics().lastCaptureSize, QSizeF(640, 480));
    // 640×480 YUV is 460800 bytes: six pieces, progress after the first four.
    ASSERT_TRUE(waitUntil([&] { return notes.count(OCPDeviceDidFinishCapturingNotification) == 1; }));
    EXPECT_EQ(notes.count(OCPDeviceDidBeginCapturingNotification), 1);
    EXPECT_EQ(notes.count(OCPDeviceCaptureImageTransferProgressNotification), 4);
    EXPECT_EQ(notes.count(OCPDeviceCaptureImageTransferDidFinishNotification), 1);
    // After a capture has finished, the same object may capture again.
    EXPECT_TRUE(link.device->canCaptureForObject(&link.client));

    link.device->disconnect();
    ASSERT_TRUE(waitUntil([&] { return link.delegate.closeErrors().size() == 1 && !link.device->isConnected(); }));
    EXPECT_TRUE(link.delegate.closeErrors()[0].isNull()) << "our own disconnect is clean";
    EXPECT_FALSE(link.device->isAuthorized());

    // The same device object reconnects, and the camera should count a second connection.
    ASSERT_TRUE(link.connectAndAuthorise());
    ASSERT_TRUE(link.device->captureForObject(&link.client, QSizeF(64, 48)));
    ASSERT_TRUE(waitUntil([&] { return link.client.captures().size() == 2; }));
    EXPECT_EQ(link.delegate.establishedCount(), 2);
    EXPECT_EQ(link.camera.statistics().connections, 2);
}

// The camera closes cleanly after three previews. With client.reconnect set, exactly one reconnect
// should follow.
TEST(OcuportLoopback, ACleanCloseByTheCameraIsFollowedByOneReconnect) {
    FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 10);
    o.misbehaviour = FakeCameraOptions::Misbehaviour::CloseCleanly;
    o.misbehaveAfterPreviews = 3;
    Link link(o);
    link.client.reconnect = true;
    // The camera closes after three previews, so waiting for authorisation could race with the
    // close.
    ASSERT_TRUE(link.device->connectWithError()); // authorised only briefly: not waited for
    ASSERT_TRUE(waitUntil([&] { return link.delegate.closeErrors().size() == 1; }, 10000));
    EXPECT_TRUE(link.delegate.closeErrors()[0].isNull());
    EXPECT_EQ(link.camera.statistics().connections, 2) << "one reconnect";
    EXPECT_EQ(link.delegate.establishedCount(), 2);
    // The condition is never true, so this is a 300 ms pause that still runs events. It leaves
    // room for an unwanted second reconnect to show up.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(link.camera.statistics().connections, 2) << "and no second one";
    // The reconnect counter should be back at 0 once the reconnect has succeeded.
    EXPECT_EQ(link.device->reconnectAttemptCounter(), 0u);
}

TEST(OcuportLoopback, HostileStreamsCloseWithTheirErrors) {
    using M = FakeCameraOptions::Misbehaviour;
    struct Case {
        const char* what;
        M misbehaviour;
        int code;
    };
    const QList<Case> cases{
        {"truncated packet", M::TruncatedPacket, OcuportErrorClosedByRemoteSide},
        {"huge length", M::HugeLength, OcuportErrorUnknownError},
        {"silence", M::Silence, OcuportErrorConnectionTimedOut},
    };
    // VmHWM only rises. So the growth over every case is measured against this starting mark, and
    // the bound is 64 MiB expressed in KiB.
    const qint64 peakBefore = peakMemoryKiB();
    for (const Case& c : cases) {
        FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 10);
        o.misbehaviour = c.misbehaviour;
        o.misbehaveAfterPreviews = 2;
        Link link(o);
        link.client.reconnect = true; // errors never reconnect
        if (c.misbehaviour == M::Silence) {
            link.device->setReadTimeout(500ms); // instead of 10 s
        }
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(link.device->connectWithError()) << c.what;
        ASSERT_TRUE(waitUntil([&] { return !link.delegate.closeErrors().isEmpty(); }, 5000)) << c.what;
        // The close must come well within the 5 s wait. For Silence, this depends on the 500 ms
        // read timeout.
        EXPECT_LT(clock.elapsed(), 4000) << c.what;
        const platform::Error e = link.delegate.closeErrors()[0];
        EXPECT_EQ(e.domain(), OcuportErrorDomain) << c.what;
        EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.localizedDescription().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !link.device->isConnected(); })) << c.what;
        // A single connection shows that reconnect = true didn't cause a reconnect after an error.
        EXPECT_EQ(link.camera.statistics().connections, 1) << c.what;
    }
    // Nothing of the announced 4 GiB was ever allocated.
    EXPECT_LT(peakMemoryKiB() - peakBefore, 64 * 1024);
}

TEST(OcuportLoopback, UnreadablePacketsAreSkippedAndTheStreamGoesOn) {
    using M = FakeCameraOptions::Misbehaviour;
    // Both misbehaviours send an unreadable packet after the third preview. The stream should skip
    // it, go on to frame 5 and stay connected.
    for (M m : {M::GarbageBody, M::NewerVersion}) {
        FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 6);
        o.misbehaviour = m;
        o.misbehaveAfterPreviews = 3;
        Link link(o);
        ASSERT_TRUE(link.connectAndAuthorise());
        // If the last frame is missing, the failure message reports how many previews were sent,
        // how many were shown and how many closes happened.
        ASSERT_TRUE(waitUntil([&] {
            const auto p = link.client.previews();
            return !p.isEmpty() && FakePictures::frameNumber(*p.last().image) == 5;
        })) << "sent "
            << link.camera.statistics().previewsSent << ", shown " << link.client.previewCount() << ", closed "
            << link.delegate.closeErrors().size();
        EXPECT_TRUE(link.delegate.closeErrors().isEmpty());
        EXPECT_TRUE(link.device->isConnected());
    }
}

// The camera sends pictures before authorising. None of them may reach the client, as a preview,
// as a triggered capture or as a remotely-captured notification.
TEST(OcuportLoopback, PicturesBeforeAuthorisationAreIgnored) {
    FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 3);
    o.picturesBeforeAuthorization = true;
    Link link(o);
    NotificationRecorder notes({OCPDeviceReceivedRemotelyCapturedImageNotification});
    ASSERT_TRUE(link.connectAndAuthorise());
    ASSERT_TRUE(waitUntil([&] {
        const auto p = link.client.previews();
        return !p.isEmpty() && FakePictures::frameNumber(*p.last().image) == 2;
    }));
    for (const auto& p : link.client.previews()) {
        EXPECT_NE(FakePictures::frameNumber(*p.image), 7) << "the preview sent before authorising";
    }
    EXPECT_TRUE(link.client.triggered().isEmpty());
    EXPECT_EQ(notes.count(OCPDeviceReceivedRemotelyCapturedImageNotification), 0);
}

// The test expects this authorization setting to end in a denial. That denial is announced once,
// and then both ends close the connection.
TEST(OcuportLoopback, ADeniedClientIsToldAndDisconnects) {
    FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 3);
    o.authorization = 1;
    Link link(o);
    NotificationRecorder notes({OCPDeviceConnectionDeniedNotification});
    ASSERT_TRUE(link.device->connectWithError());
    ASSERT_TRUE(waitUntil([&] { return notes.count(OCPDeviceConnectionDeniedNotification) == 1; }));
    ASSERT_TRUE(
        waitUntil([&] { return link.camera.statistics().openConnections == 0 && !link.device->isConnected(); }));
    EXPECT_FALSE(link.device->isAuthorized());
    EXPECT_EQ(link.client.previewCount(), 0);
}

TEST(OcuportLoopback, CaptureErrorsFromTheCameraReachTheCaptureObject) {
    // No previews are sent, so only the capture request and its error go over the link.
    FakeCameraOptions o = streaming(OCPImageDataTypeJPEG, 0);
    o.captureErrorCode = OcuportErrorAlreadyCapturing;
    Link link(o);
    ASSERT_TRUE(link.connectAndAuthorise());
    ASSERT_TRUE(link.device->captureForObject(&link.client, QSizeF(64, 48)));
    ASSERT_TRUE(waitUntil([&] { return !link.client.failures().isEmpty(); }));
    EXPECT_EQ(link.client.failures()[0].code(), OcuportErrorAlreadyCapturing);
    // After a failed capture, the object may still ask for another.
    EXPECT_TRUE(link.device->canCaptureForObject(&link.client));
}

TEST(OcuportLoopback, ConnectingNowhereFailsAtOnceOrLater) {
    Link link(streaming(OCPImageDataTypeJPEG, 0));
    // The host is swapped for one that can't be parsed, and the same NetService is kept.
    // connectWithError should then fail on the spot.
    link.device->updatePropertiesWithDictionary(
        {{OCPDevicePropertyDictionaryHostKey, "not-an-address"},
         {OCPDevicePropertyDictionaryPortKey, 1234},
         {OCPDevicePropertyDictionaryNetServiceKey, QVariant::fromValue(link.device->netService())}});
    platform::Error error;
    EXPECT_FALSE(link.device->connectWithError(&error));
    EXPECT_EQ(error.code(), OcuportErrorUnableToConnect);
    EXPECT_FALSE(link.device->isConnected()) << "a socket that never started is dropped";
}
