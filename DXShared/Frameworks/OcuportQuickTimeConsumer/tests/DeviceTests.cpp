// One remote camera without its connection: claims, captures, status packets, settings.
#include "FakePictureStream.h"
#include "KeyPathObserver.h"
#include "NotificationCenter.h"
#include "OCPConstants.h"
#include "OCPDevice.h"
#include "OCPImageDecoder.h"
#include "OCPPendingCaptureRequest.h"
#include "OCPTestSupport.h"
#include "OCPUtils.h"
#include "OcuportError.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

using namespace ocptest;

namespace {

// Only this object's identity matters for claims; the returned strings are fixed.
class LocalUser : public OCPDeviceLocalUserProtocol {
public:
    QString deviceLocalUserDisplayName(OCPDevice*) override { return "user"; }
    QString deviceLocalUserStatus(OCPDevice*) override { return "ok"; }
};

// A device whose camera has (or has not yet) authorised this client.
std::shared_ptr<RecordingDevice> makeDevice(bool authorised = true) {
    auto device = std::make_shared<RecordingDevice>();
    if (authorised) {
        device->processData(fixture("server_status_authorized"));
        device->clearSent();
    }
    return device;
}

// The content type is always present. An empty info map or an empty reference leaves its key out
// entirely rather than sending it empty.
QByteArray body(int contentType, const QVariantMap& info = {}, const QString& refId = {},
                const QByteArray& payload = {}) {
    QVariantMap b{{kOCPBodyContentType, contentType}};
    if (!info.isEmpty()) {
        b.insert(kOCPBodyInfoDictionary, info);
    }
    if (!refId.isEmpty()) {
        b.insert(kOCPBodyReferenceIdentifier, refId);
    }
    return OCPUtils::dataForSendingBody(b, payload, 1);
}

// A few event-loop passes let queued deliveries run. It is used before asserting that something
// did not happen, which waitUntil cannot show.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

// Local user and video target are two separate exclusive claims. The holder may claim again;
// another object or nullptr is refused, and only the holder can release. Only local-user changes
// post a notification.
TEST(OCPDevice, ClaimsAreExclusive) {
    auto device = makeDevice();
    NotificationRecorder notes({OCPDeviceLocalUserDidChangeNotification});
    LocalUser a;
    LocalUser b;
    EXPECT_TRUE(device->becomeLocalUser(&a));
    EXPECT_TRUE(device->becomeLocalUser(&a)); // again, without a notification
    EXPECT_FALSE(device->becomeLocalUser(&b));
    EXPECT_FALSE(device->becomeLocalUser(nullptr));
    EXPECT_FALSE(device->discontinueBeingLocalUser(&b));
    EXPECT_EQ(notes.count(OCPDeviceLocalUserDidChangeNotification), 1);
    EXPECT_TRUE(device->discontinueBeingLocalUser(&a));
    EXPECT_EQ(device->localUser(), nullptr);
    EXPECT_EQ(notes.count(OCPDeviceLocalUserDidChangeNotification), 2);

    RecordingClient t1;
    RecordingClient t2;
    EXPECT_TRUE(device->becomeVideoTarget(&t1));
    EXPECT_FALSE(device->becomeVideoTarget(&t2));
    EXPECT_FALSE(device->discontinueBeingVideoTarget(&t2));
    EXPECT_TRUE(device->discontinueBeingVideoTarget(&t1));
    EXPECT_TRUE(device->becomeVideoTarget(&t2));
    EXPECT_EQ(notes.count(OCPDeviceLocalUserDidChangeNotification), 2) << "targets post nothing";

    // A target that goes away without releasing its claim frees the device.
    {
        auto device2 = makeDevice();
        auto gone = std::make_unique<RecordingClient>();
        device2->becomeVideoTarget(gone.get());
        gone.reset();
        EXPECT_EQ(device2->videoTarget(), nullptr);
        EXPECT_TRUE(device2->becomeVideoTarget(&t1));
    }
}

// The device asks the target for its desired size on each call, so making the size invalid after
// the claim turns readiness off again.
TEST(OCPDevice, ReadyToConnectWhenTheTargetKnowsItsSize) {
    auto device = makeDevice();
    EXPECT_FALSE(device->isReadyToConnect());
    RecordingClient target;
    device->becomeVideoTarget(&target);
    EXPECT_TRUE(device->isReadyToConnect());
    target.desiredSize = QSizeF();
    EXPECT_FALSE(device->isReadyToConnect());
}

TEST(OCPDevice, CompatibleFromVersion141) {
    const QList<std::pair<QString, bool>> cases{
        {"", false},         {"1.4", false},     {"1.4.0", false},   {"1.4.1b2", false}, {"1.4.1rc1", false},
        {"1.4.1fc9", false}, {"1.4.1a1", false}, {"1.4.1d5", false}, {"1.4.1", true},    {"1.4.1.0", true},
        {"1.4.2", true},     {"1.5", true},      {"2.0", true},      {"1.10", true},     {"1.4.1B2", false},
    };
    for (const auto& [version, compatible] : cases) {
        auto device = makeDevice();
        device->setDeviceProperties("id", "name", "1", version);
        EXPECT_EQ(device->isCompatible(), compatible) << version.toStdString();
    }
}

TEST(OCPDevice, OneCaptureAtATimeWithItsRequestPacket) {
    auto device = makeDevice();
    RecordingClient client;
    // A third argument of 0 is refused and sends nothing; the one packet checked below comes from
    // the next call.
    EXPECT_FALSE(device->captureForObject(&client, QSizeF(1280, 720), 0));
    EXPECT_TRUE(device->captureForObject(&client, QSizeF(1280, 720)));
    EXPECT_FALSE(device->canCaptureForObject(&client));
    EXPECT_FALSE(device->captureForObject(&client, QSizeF(1280, 720)));
    const auto sent = device->sent();
    ASSERT_EQ(sent.size(), 1) << "a refused request sends nothing";
    // The capture request goes out with tag -1 and a 10 s send timeout. Its width and height are
    // sent as doubles, and its reference identifier is registered as a pending request that
    // expires about 30 s later, give or take 2 s.
    EXPECT_EQ(sent[0].tag, -1);
    EXPECT_EQ(sent[0].timeout, std::chrono::milliseconds(10000));
    EXPECT_EQ(OCPUtils::headerFromData(sent[0].data).packetType, 1);
    const QVariantMap b = OCPUtils::descriptionFromReceivedData(sent[0].data);
    EXPECT_EQ(b.value(kOCPBodyContentType).toInt(), 1);
    const QVariantMap i = b.value(kOCPBodyInfoDictionary).toMap();
    EXPECT_EQ(i.value(kOCPDataTransferCaptureWidth).typeId(), QMetaType::Double);
    EXPECT_EQ(i.value(kOCPDataTransferCaptureWidth).toDouble(), 1280.0);
    EXPECT_EQ(i.value(kOCPDataTransferCaptureHeight).toDouble(), 720.0);
    const QString refId = b.value(kOCPBodyReferenceIdentifier).toString();
    EXPECT_FALSE(refId.isEmpty());
    const auto request = device->requestManager().requestForReferenceIdentifier(refId);
    ASSERT_TRUE(request);
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().msecsTo(request->invalidationDate())), 30000.0, 2000.0);
}

// A capture answer is routed by its reference identifier to the requester alone, once. The video
// target sees neither a preview nor a trigger. A client status follows every capture answer,
// matched or not.
TEST(OCPDevice, CapturedPictureReachesOnlyItsRequesterOnce) {
    auto device = makeDevice();
    RecordingClient client;
    RecordingClient target;
    device->becomeVideoTarget(&target);
    ASSERT_TRUE(device->captureForObject(&client, QSizeF(4, 2)));
    const QString refId =
        OCPUtils::descriptionFromReceivedData(device->sent()[0].data).value(kOCPBodyReferenceIdentifier).toString();
    const QByteArray yuv = QByteArray::fromHex("1064b4eb808080808080f010");
    const QVariantMap info{{kOCPImageInfoImageDataType, 4},
                           {kOCPImageInfoImageDataInfo, QVariantMap{{"bufferWidth", 4}, {"bufferHeight", 2}}},
                           {kOCPImageInfoIsCaptureImage, true}};
    device->processData(body(3, info, refId, yuv));
    device->processData(body(3, info, refId, yuv)); // a second answer reaches nobody
    ASSERT_TRUE(waitUntil([&] { return !client.captures().isEmpty(); }));
    settle();
    EXPECT_EQ(client.captures().size(), 1);
    EXPECT_TRUE(target.previews().isEmpty());
    EXPECT_TRUE(target.triggered().isEmpty());
    EXPECT_TRUE(device->canCaptureForObject(&client));
    EXPECT_EQ(device->bodiesWithTag(-3).size(), 2) << "a client status after each captured picture";
}

// Before authorisation, previews and unasked captures are dropped without notice. Afterwards, a
// preview reaches the target, and an unasked capture counts as a remote trigger and posts the
// image under "image".
TEST(OCPDevice, PicturesAreIgnoredUntilTheCameraAuthorises) {
    auto device = makeDevice(false);
    RecordingClient target;
    device->becomeVideoTarget(&target);
    NotificationRecorder notes({OCPDeviceReceivedRemotelyCapturedImageNotification});
    const FakePictureStream jpeg(OCPImageDataTypeJPEG, QSize(32, 16), 1);
    const QVariantMap preview{{kOCPImageInfoImageDataType, 1}, {kOCPImageInfoIsCaptureImage, false}};
    const QVariantMap unasked{{kOCPImageInfoImageDataType, 1}, {kOCPImageInfoIsCaptureImage, true}};
    device->processData(body(2, preview, {}, jpeg.picture(0).payload));
    device->processData(body(3, unasked, {}, jpeg.picture(0).payload));
    settle();
    EXPECT_EQ(target.previewCount(), 0);
    EXPECT_TRUE(target.triggered().isEmpty());
    EXPECT_EQ(notes.count(OCPDeviceReceivedRemotelyCapturedImageNotification), 0);

    device->processData(fixture("server_status_authorized"));
    device->processData(body(2, preview, {}, jpeg.picture(0).payload));
    device->processData(body(3, unasked, {}, jpeg.picture(0).payload));
    ASSERT_TRUE(waitUntil([&] { return target.previewCount() == 1 && target.triggered().size() == 1; }));
    EXPECT_EQ(notes.count(OCPDeviceReceivedRemotelyCapturedImageNotification), 1);
    const auto n = notes.all().first();
    EXPECT_EQ(n.object, device.get());
    EXPECT_TRUE(n.userInfo.value("image").value<OCPImage>());
}

// A denied status disconnects once; an authorised one sends a client status (tag -3) and an
// interface status (tag -2).
TEST(OCPDevice, ServerStatusAuthorisesOrClosesTheConnection) {
    struct Case {
        const char* fixture;
        bool authorised;
        QString notification;
    };
    const QList<Case> cases{
        {"server_status_authorized", true, OCPDeviceConnectionAuthorizedNotification},
        {"server_status_denied", false, OCPDeviceConnectionDeniedNotification},
    };
    for (const Case& c : cases) {
        auto device = makeDevice(false);
        NotificationRecorder notes({OCPDeviceConnectionAuthorizedNotification, OCPDeviceConnectionDeniedNotification});
        QList<bool> authorizedSeen;
        auto observation = platform::observe(device.get(), "authorized", platform::ObservingOption::New,
                                             [&](const QVariant&, const QVariant& v) { authorizedSeen << v.toBool(); });
        device->processData(fixture(c.fixture));
        EXPECT_EQ(device->isAuthorized(), c.authorised) << c.fixture;
        EXPECT_EQ(notes.names(), QStringList{c.notification}) << c.fixture;
        EXPECT_EQ(device->disconnects, c.authorised ? 0 : 1) << c.fixture;
        // Observers of "authorized" hear of every server status that changes the type.
        EXPECT_EQ(authorizedSeen, QList<bool>{c.authorised}) << c.fixture;
        // Authorised: a client status and the client's interface status go out.
        EXPECT_EQ(device->bodiesWithTag(-3).size(), c.authorised ? 1 : 0) << c.fixture;
        EXPECT_EQ(device->bodiesWithTag(-2).size(), c.authorised ? 1 : 0) << c.fixture;
    }
}

// Only the began and finished capture statuses post; status type 9 posts nothing. A camera error
// fails a capture only when both the reference and the code match a pending request.
TEST(OCPDevice, CaptureStatusAndErrorsFromTheCamera) {
    auto device = makeDevice();
    NotificationRecorder notes({OCPDeviceDidBeginCapturingNotification, OCPDeviceDidFinishCapturingNotification});
    device->processData(fixture("capture_status_began"));
    device->processData(fixture("capture_status_finished"));
    device->processData(body(6, {{kOCPCaptureStatusType, 9}}));
    EXPECT_EQ(notes.names(),
              (QStringList{OCPDeviceDidBeginCapturingNotification, OCPDeviceDidFinishCapturingNotification}));

    // Error 1 for the pending request "REF-1" of the fixture fails the capture with this
    // computer's text; an unknown reference or another code changes nothing.
    RecordingClient client;
    device->requestManager().addRequest(std::make_shared<OCPPendingCaptureRequest>(&client, device, "REF-1"), 30);
    device->processData(body(8, OcuportError::ocuportErrorDictionaryRepresentationWithCode(1), "OTHER"));
    device->processData(body(8, OcuportError::ocuportErrorDictionaryRepresentationWithCode(4), "REF-1"));
    // Let any wrongly routed failure arrive before asserting there is none.
    settle();
    EXPECT_TRUE(client.failures().isEmpty());
    device->processData(fixture("error_already_capturing"));
    ASSERT_TRUE(waitUntil([&] { return !client.failures().isEmpty(); }));
    EXPECT_EQ(client.failures()[0].code(), OcuportErrorAlreadyCapturing);
    // The expected text is the English one from the error table, not the camera's.
    EXPECT_EQ(client.failures()[0].localizedDescription(),
              "Device is already capturing. Could not process your request.");
    EXPECT_FALSE(device->requestManager().requestForReferenceIdentifier("REF-1"));
}

// The first interface status sets modes, battery and orientations but not points of interest. It
// is answered once with the client's own interface status, which carries the points but not the
// modes. The second status takes the points and posts only what changed.
TEST(OCPDevice, FirstInterfaceStatusSetsModesButNotPointsAndIsAnswered) {
    auto device = makeDevice();
    NotificationRecorder notes(
        {OCPDevicePointsOfInterestDidUpdateNotification, OCPDeviceDeviceOrientationDidChangeNotification,
         OCPDeviceInterfaceOrientationDidChangeNotification, OCPDeviceSettingsModeEnabledDidChangeNotification,
         OCPDeviceFocusSettingDidChangeNotification});
    QStringList changedKeys;
    // Records the keys changed by remote updates, so the test can check which settings were
    // announced.
    QObject::connect(device.get(), &platform::Object::keyChanged, [&](const QString& k) { changedKeys << k; });

    device->processData(fixture("interface_status"));
    EXPECT_TRUE(device->hasFocus());
    EXPECT_TRUE(device->hasExposure());
    EXPECT_FALSE(device->hasWhiteBalance());
    EXPECT_EQ(device->focusMode(), 2);
    EXPECT_EQ(device->exposureMode(), 1);
    EXPECT_EQ(device->whiteBalanceMode(), 3);
    EXPECT_FLOAT_EQ(device->batteryLevel(), 0.5f);
    EXPECT_EQ(device->batteryState(), 2);
    EXPECT_EQ(device->deviceOrientation(), 3);
    EXPECT_EQ(device->interfaceOrientation(), 4);
    EXPECT_TRUE(device->isAdjustingFocus());
    EXPECT_TRUE(device->isSettingsModeEnabled());
    EXPECT_TRUE(device->isEditingFocus());
    EXPECT_EQ(device->focusPoint(), QPointF(0.5, 0.5)) << "points are taken from the second status on";
    EXPECT_EQ(notes.count(OCPDevicePointsOfInterestDidUpdateNotification), 0);
    EXPECT_EQ(notes.count(OCPDeviceSettingsModeEnabledDidChangeNotification), 1);
    EXPECT_TRUE(changedKeys.contains("focusMode"));
    EXPECT_TRUE(changedKeys.contains("batteryLevel"));
    ASSERT_EQ(device->bodiesWithTag(-2).size(), 1) << "answered with the client's interface status";
    const QVariantMap sentStatus = device->bodiesWithTag(-2)[0].value(kOCPBodyInfoDictionary).toMap();
    EXPECT_TRUE(sentStatus.contains(kOCPInterfaceStatusFocusPIODictionary));
    EXPECT_TRUE(sentStatus.contains(kOCPInterfaceStatusExposurePIODictionary));
    EXPECT_FALSE(sentStatus.contains(kOCPInterfaceStatusFocusMode));

    device->processData(fixture("interface_status"));
    EXPECT_EQ(device->focusPoint(), QPointF(0.25, 0.75));
    EXPECT_EQ(device->exposurePoint(), QPointF(0.1, 0.2));
    EXPECT_EQ(notes.count(OCPDevicePointsOfInterestDidUpdateNotification), 1);
    EXPECT_EQ(notes.count(OCPDeviceDeviceOrientationDidChangeNotification), 1) << "unchanged the second time";
    EXPECT_EQ(device->bodiesWithTag(-2).size(), 1) << "only the first status is answered";
}

// Local setting changes are collected and sent as one interface status 0.2 s after the last
// change, carrying the last values: focus X 0.3 and a 3-row grid.
TEST(OCPDevice, LocalSettingChangesAreSentOnceAfterAPause) {
    auto device = makeDevice();
    device->processData(fixture("interface_status")); // the camera supports focus
    device->clearSent();
    QStringList changedKeys;
    QObject::connect(device.get(), &platform::Object::keyChanged, [&](const QString& k) { changedKeys << k; });
    device->setFocusPoint(QPointF(0.1, 0.1));
    device->setFocusPoint(QPointF(0.2, 0.2));
    device->setFocusPoint(QPointF(0.3, 0.3));
    device->setGridEnabled(true, 3, 3);
    EXPECT_TRUE(changedKeys.isEmpty()) << "local changes are not announced";
    EXPECT_TRUE(device->bodiesWithTag(-2).isEmpty()) << "nothing before 0.2 s";
    ASSERT_TRUE(waitUntil([&] { return !device->bodiesWithTag(-2).isEmpty(); }, 2000));
    // A predicate that never holds turns waitUntil into a plain 300 ms wait.
    waitUntil([] { return false; }, 300); // a second send would come 0.2 s after the first
    ASSERT_EQ(device->bodiesWithTag(-2).size(), 1);
    const QVariantMap status = device->bodiesWithTag(-2)[0].value(kOCPBodyInfoDictionary).toMap();
    EXPECT_EQ(status.value(kOCPInterfaceStatusFocusPIODictionary).toMap().value("X").toDouble(), 0.3);
    EXPECT_EQ(status.value(kOCPInterfaceStatusGridRowCount).toInt(), 3);
    EXPECT_TRUE(status.value(kOCPInterfaceStatusGridEnabled).toBool());

    // Not connected: a local change is only stored.
    device->connected = false;
    device->clearSent();
    device->setFocusPoint(QPointF(0.9, 0.9));
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(device->bodiesWithTag(-2).isEmpty());
    EXPECT_EQ(device->focusPoint(), QPointF(0.9, 0.9));
}

// A client status has content type 4, tag -3 and a 60 s timeout. Its bundle short version is the
// client's "1.4" whatever version the device reports. Its document size is the case's desired
// size, so the first case sends QSizeF()'s -1 by -1.
TEST(OCPDevice, ClientStatusCarriesTheClientsFacts) {
    struct Case {
        QString shortVersion;
        QSizeF desired;
        int preferredType;
    };
    const QList<Case> cases{{"", QSizeF(), 2}, {"1.4.1", QSizeF(1280, 720), 4}};
    for (const Case& c : cases) {
        auto device = makeDevice();
        device->setDeviceProperties("id", "cam", "", c.shortVersion);
        RecordingClient target;
        target.desiredSize = c.desired;
        if (!c.desired.isEmpty()) {
            device->becomeVideoTarget(&target);
        }
        device->sendClientStatus();
        const auto bodies = device->bodiesWithTag(-3);
        ASSERT_EQ(bodies.size(), 1);
        EXPECT_EQ(bodies[0].value(kOCPBodyContentType).toInt(), 4);
        const QVariantMap info = bodies[0].value(kOCPBodyInfoDictionary).toMap();
        EXPECT_EQ(info.value(kOCPClientInfoIdentifier).toString(), device->clientIdentifier());
        EXPECT_FALSE(info.value(kOCPClientInfoName).toString().isEmpty());
        EXPECT_EQ(info.value(kOCPClientInfoBundleShortVersion).toString(), "1.4");
        EXPECT_EQ(info.value(kOCPClientInfoDocumentWidth).typeId(), QMetaType::Double);
        EXPECT_EQ(info.value(kOCPClientInfoDocumentWidth).toDouble(), c.desired.width());
        EXPECT_EQ(info.value(kOCPClientInfoDocumentHeight).toDouble(), c.desired.height());
        EXPECT_EQ(info.value(kOCPClientInfoPreferredCaptureImageDataType).toInt(), c.preferredType);
        EXPECT_EQ(info.value(kOCPClientInfoPreviewReadRate).typeId(), QMetaType::Double);
        EXPECT_EQ(device->sent()[0].timeout, std::chrono::milliseconds(60000));
    }
}

// While preview processing is paused, a preview is not decoded; the device answers it with a
// client status instead.
TEST(OCPDevice, PausedPreviewsAreAnsweredWithAClientStatus) {
    auto device = makeDevice();
    RecordingClient target;
    device->becomeVideoTarget(&target);
    device->setPreviewProcessingPaused(true);
    const FakePictureStream jpeg(OCPImageDataTypeJPEG, QSize(32, 16), 1);
    device->processData(body(2, {{kOCPImageInfoImageDataType, 1}}, {}, jpeg.picture(0).payload));
    settle();
    EXPECT_EQ(target.previewCount(), 0);
    EXPECT_EQ(device->bodiesWithTag(-3).size(), 1);
}

// An undecodable capture payload pulls the request's expiry to within 2 s. On expiry the requester
// gets CaptureRequestTimedOut and may capture again.
TEST(OCPDevice, FailedCaptureDecodingExpiresTheRequestSoon) {
    auto device = makeDevice();
    RecordingClient client;
    ASSERT_TRUE(device->captureForObject(&client, QSizeF(32, 16)));
    const QString refId =
        OCPUtils::descriptionFromReceivedData(device->sent()[0].data).value(kOCPBodyReferenceIdentifier).toString();
    device->processData(
        body(3, {{kOCPImageInfoImageDataType, 1}, {kOCPImageInfoIsCaptureImage, true}}, refId, "not a jpeg"));
    const auto request = device->requestManager().requestForReferenceIdentifier(refId);
    ASSERT_TRUE(request);
    ASSERT_TRUE(waitUntil([&] { return request->invalidationDate() < QDateTime::currentDateTimeUtc().addSecs(2); }));
    ASSERT_TRUE(waitUntil([&] { return !client.failures().isEmpty(); }, 4000));
    EXPECT_EQ(client.failures()[0].code(), OcuportErrorCaptureRequestTimedOut);
    EXPECT_TRUE(device->canCaptureForObject(&client));
}

namespace {

// A target whose answer needs another thread, and that thread ends the claim first: as a
// target that waits for the main thread while the main thread releases it.
class ReleasingTarget : public RecordingClient {
public:
    explicit ReleasingTarget(OCPDevice* device) : m_device(device) {}
    QSizeF deviceDesiredOutputSize(OCPDevice*) override {
        std::thread other([this] { released = m_device->discontinueBeingVideoTarget(this); });
        other.join();
        return desiredSize;
    }
    void deviceDidOutputImage(OCPDevice* device, const OCPImage& image, const QVariantMap& description) override {
        RecordingClient::deviceDidOutputImage(device, image, description);
        std::thread other([this] { released = m_device->discontinueBeingVideoTarget(this); });
        other.join();
    }
    bool released = false;

private:
    OCPDevice* m_device;
};

} // namespace

// Both isReadyToConnect and image delivery call into the target. The released target must stop
// receiving, so the second image reaches nobody.
TEST(OCPDevice, TargetsAreCalledOutsideTheClaimLock) {
    auto device = makeDevice();
    {
        ReleasingTarget target(device.get());
        ASSERT_TRUE(device->becomeVideoTarget(&target));
        EXPECT_TRUE(device->isReadyToConnect()); // would wait for itself under the lock
        EXPECT_TRUE(target.released);
        EXPECT_EQ(device->videoTarget(), nullptr);
        EXPECT_FALSE(device->isReadyToConnect()) << "no target after the claim ended";
    }
    {
        ReleasingTarget target(device.get());
        ASSERT_TRUE(device->becomeVideoTarget(&target));
        // A small ARGB bitmap handed straight to the decoder callback, with no decoder and empty
        // extras.
        const OCPImage image = std::make_shared<const imaging::Bitmap>(4, 4, imaging::PixelLayout::ARGB);
        device->decoderDidOutputImage(nullptr, image, {}, {});
        EXPECT_TRUE(target.released);
        EXPECT_EQ(target.previewCount(), 1);
        device->decoderDidOutputImage(nullptr, image, {}, {});
        EXPECT_EQ(target.previewCount(), 1) << "nothing reaches a released target";
    }
}
