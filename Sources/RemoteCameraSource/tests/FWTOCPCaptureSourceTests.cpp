// The remote-camera source in a document window against the fake remote camera over
// loopback: selection, the cards, authorisation, captures into the movie, a busy camera, a
// camera that vanishes mid-capture and returns, and pictures taken on the camera.
#include "FWTOCPCaptureSourceTestSupport.h"

#include "Dispatch.h"

using namespace ocpsourcetest;

// Walks the whole path. One announced camera is offered under its name plus its loopback address,
// and the source is unauthorised before selection. The waiting card shows until the camera
// accepts, and one capture then adds one frame.
TEST(FWTOCPCaptureSource, SelectWaitAuthoriseCaptureAndInsert) {
    RemoteWindow window;
    ASSERT_TRUE(window.created);
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    ASSERT_EQ(source->deviceNames(), QStringList{camera.menuName()});
    EXPECT_EQ(source->sortOrder(), 200);
    EXPECT_FALSE(source->isCaptureDeviceAuthorized());

    window.controller->selectDeviceWithName(camera.menuName(), source);
    ASSERT_TRUE(source->selectedDevice());
    // Until the camera accepts, the preview asks the user to accept there.
    EXPECT_EQ(source->shownCard().title, QStringLiteral("Waiting for remote to accept…"));
    // The card's message names this computer by its host name.
    EXPECT_TRUE(source->shownCard().message.contains(QSysInfo::machineHostName()));
    // Selection alone does not allow capturing; the camera must first authorise.
    EXPECT_FALSE(source->canCapture());

    ASSERT_TRUE(waitUntil([&] { return source->canCapture(); })) << "the camera authorises";
    ASSERT_TRUE(waitUntil([&] { return source->shownCard().title.isEmpty(); })) << "a preview replaces the card";

    window.controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(waitUntil([&] { return window.movie.frameCount() == 1u; }));
    EXPECT_FALSE(source->isCapturing());
    EXPECT_TRUE(window.services.errors.empty());
    // The fake answered exactly one capture request, and the size it was asked for is the movie's
    // 64 by 48 from RemoteWindow's default preset.
    EXPECT_EQ(camera.fake.statistics().capturesAnswered, 1);
    EXPECT_EQ(camera.fake.statistics().lastCaptureSize, QSizeF(64, 48)) << "the movie's size is asked for";
    // The camera is held in portrait (orientation 1): the picture is turned a quarter.
    EXPECT_EQ(source->capturedFrame().extent().width(), 48);
    EXPECT_EQ(source->capturedFrame().extent().height(), 64);
}

// A camera announcing version 1.4 can still be selected. The source shows the incompatibility
// card, never opens a connection, and capturing does nothing.
TEST(FWTOCPCaptureSource, AnIncompatibleCameraShowsItsCardAndIsNeverConnected) {
    RemoteWindow window;
    FakeCameraOptions options = streaming();
    options.bundleShortVersion = QStringLiteral("1.4");
    RemoteCamera camera(options);
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();

    window.controller->selectDeviceWithName(camera.menuName(), source);
    ASSERT_TRUE(source->selectedDevice());
    EXPECT_EQ(source->shownCard().title, QStringLiteral("Incompatible Framewright Remote Camera Version"));
    // The app's version first, then the camera's name.
    const QString message = source->shownCard().message;
    EXPECT_LT(message.indexOf(QStringLiteral("1.4")), message.indexOf(QStringLiteral("Fake camera")))
        << qPrintable(message);
    // The predicate is never true, so this waits the full 300 to give any connection attempt time
    // to reach the fake.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(camera.fake.statistics().connections, 0);
    EXPECT_FALSE(source->canCapture());
    window.controller->captureButtonPressed(nullptr);
    window.settle();
    EXPECT_EQ(window.movie.frameCount(), 0u);
}

// A camera whose TXT record names another user stays in the device menu, disabled. Selecting it
// directly leaves no selected device, no connection and no claim on it.
TEST(FWTOCPCaptureSource, ACameraInUseElsewhereCannotBeSelected) {
    RemoteWindow window;
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    camera.markUsedBy(*window.manager, QStringLiteral("SOMEONE-ELSE"));

    EXPECT_FALSE(source->canSelectDeviceWithName(camera.menuName()));
    // The menu is rebuilt so its entries reflect the TXT update.
    window.controller->updateDeviceMenu();
    bool listed = false;
    for (const FWTDeviceMenuEntry& entry : window.controller->deviceMenuEntries()) {
        if (entry.source == source && entry.deviceName == camera.menuName()) {
            listed = true;
            EXPECT_FALSE(entry.enabled) << "listed, but not to be chosen";
        }
    }
    // Catches an entry missing from the menu, which the loop alone would let pass.
    EXPECT_TRUE(listed);
    source->selectDeviceWithName(camera.menuName());
    EXPECT_FALSE(source->selectedDevice());
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(camera.fake.statistics().connections, 0);
    // value(0) is the only camera the manager knows here.
    EXPECT_EQ(window.manager->knownDevices().value(0)->localUser(), nullptr) << "nothing is left claimed";
}

// The fake receives capture requests but never answers. Removing its service and then destroying
// it therefore leaves a capture in progress with a dead link.
TEST(FWTOCPCaptureSource, ACameraThatVanishesMidCaptureEndsItAndIsTakenBackWhenItReturns) {
    RemoteWindow window;
    FakeCameraOptions silent = streaming();
    silent.answerCaptures = false;
    auto camera = std::make_unique<RemoteCamera>(silent);
    camera->announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    window.controller->selectDeviceWithName(camera->menuName(), source);
    ASSERT_TRUE(waitUntil([&] { return source->canCapture(); }));

    window.controller->captureButtonPressed(nullptr);
    // Waiting for the request to reach the fake makes the vanishing happen mid-capture.
    ASSERT_TRUE(waitUntil([&] { return camera->fake.statistics().capturesRequested == 1; }));
    EXPECT_TRUE(source->isCapturing());
    camera->vanish(*window.manager);
    camera.reset();

    // The capture ends with an error and the window can go on.
    ASSERT_TRUE(waitUntil([&] { return !window.controller->isCaptureSessionRunning(); }));
    EXPECT_FALSE(source->isCapturing());
    // Exactly one error, with code 9003 in the capture source domain. The source stays chosen and
    // the camera stays in the menu, though no device is selected.
    ASSERT_EQ(window.services.errors.size(), 1u);
    EXPECT_EQ(window.services.errors[0].domain(), FWTCaptureSourceErrorDomain);
    EXPECT_EQ(window.services.errors[0].code(), 9003);
    EXPECT_EQ(window.movie.frameCount(), 0u);
    EXPECT_EQ(source->shownCard().title,
              QStringLiteral("The connection to the Framewright Remote Camera has been unexpectedly interrupted"));
    EXPECT_FALSE(source->selectedDevice());
    EXPECT_EQ(source->deviceNames(), QStringList{QStringLiteral("Fake camera (127.0.0.1)")}) << "still offered";
    EXPECT_EQ(window.controller->selectedSource(), source) << "the window keeps the remote camera";

    // The same camera (by its identifier) comes back at a new port: it is selected again.
    RemoteCamera back(streaming());
    back.announce(*window.manager);
    // No selection call is made here: the source takes the returning camera back by itself, and no
    // longer holds it as disconnected.
    ASSERT_TRUE(waitUntil([&] { return source->selectedDevice() && source->canCapture(); }));
    EXPECT_FALSE(source->disconnectedDevice());
    window.controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(waitUntil([&] { return window.movie.frameCount() == 1u; }));
    // The reconnection and the second capture add no error to the first.
    EXPECT_EQ(window.services.errors.size(), 1u);
}

// Uses a silent camera and the manual clock. Advancing by kCaptureRequestTimeout alone leaves the
// capture running. Three seconds more end it with error code 1008 and stop the session.
TEST(FWTOCPCaptureSource, ACaptureTheCameraNeverAnswersEndsAfterTheLinkTimeOut) {
    RemoteWindow window;
    FakeCameraOptions silent = streaming();
    silent.answerCaptures = false;
    RemoteCamera camera(silent);
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    window.controller->selectDeviceWithName(camera.menuName(), source);
    ASSERT_TRUE(waitUntil([&] { return source->canCapture(); }));

    window.controller->captureButtonPressed(nullptr);
    // The capture has started within the button press, before any event loop runs.
    ASSERT_TRUE(source->isCapturing());
    window.clock->advance(FWTSeconds(FWTOCPCaptureSource::kCaptureRequestTimeout));
    EXPECT_TRUE(source->isCapturing()) << "the link's own expiry comes first";
    window.clock->advance(FWTSeconds(3));
    // Lets whatever the clock advance queued run before the checks.
    window.settle();
    EXPECT_FALSE(source->isCapturing());
    EXPECT_FALSE(window.controller->isCaptureSessionRunning());
    ASSERT_EQ(window.services.errors.size(), 1u);
    EXPECT_EQ(window.services.errors[0].code(), 1008);
}

// A picture that the camera pushes on its own is refused before authorisation and inserted after
// it, without the source sending a capture request.
TEST(FWTOCPCaptureSource, APictureTakenOnTheCameraIsInsertedOnlyOnceTheCameraAuthorised) {
    RemoteWindow window;
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    window.controller->selectDeviceWithName(camera.menuName(), source);
    const std::shared_ptr<OCPDevice> device = source->selectedDevice();
    ASSERT_TRUE(device);

    // A picture pushed before the camera has accepted this computer is refused.
    ASSERT_FALSE(source->canCapture());
    // Posts the notification the device would post for a pushed picture, with the device as sender
    // and an empty description.
    const OCPImage pushed = std::make_shared<const imaging::Bitmap>(FakePictures::frame(5, QSize(32, 24)));
    platform::NotificationCenter::defaultCenter().postNotificationName(
        OCPDeviceReceivedRemotelyCapturedImageNotification, device.get(),
        {{kOCPDeviceNotificationImageKey, QVariant::fromValue(pushed)},
         {kOCPDeviceNotificationDescriptionKey, QVariantMap()}});
    window.settle();
    EXPECT_EQ(window.movie.frameCount(), 0u);
    EXPECT_FALSE(window.controller->isCaptureSessionRunning());

    ASSERT_TRUE(waitUntil([&] { return source->canCapture(); }));
    camera.fake.triggerCapture(77);
    ASSERT_TRUE(waitUntil([&] { return window.movie.frameCount() == 1u; }));
    // Zero requests shows that the inserted frame came from the push, not from a capture the
    // source asked for.
    EXPECT_EQ(camera.fake.statistics().capturesRequested, 0) << "the device was not asked again";
    EXPECT_TRUE(window.services.errors.empty());
}

// Settings mode on the camera opens the overlay. Pressing capture closes it within the press and
// posts the hide notification once, and the camera later receives the mode as off.
TEST(FWTOCPCaptureSource, TheCameraSettingsModeOpensAndClosesTheOverlay) {
    RemoteWindow window;
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    window.controller->selectDeviceWithName(camera.menuName(), source);
    ASSERT_TRUE(waitUntil([&] { return source->canCapture(); }));
    // Counts the show and hide notifications posted from here on.
    ocptest::NotificationRecorder notes(
        {FWTOCPCaptureSourceShouldShowSettingsOverlay, FWTOCPCaptureSourceShouldHideSettingsOverlay});

    camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusSettingsModeEnabled, true}});
    ASSERT_TRUE(waitUntil([&] { return source->isSettingsPanelVisible(); }));
    EXPECT_EQ(notes.count(FWTOCPCaptureSourceShouldShowSettingsOverlay), 1);
    // Capturing closes the settings mode first, and the camera hears of it.
    window.controller->captureButtonPressed(nullptr);
    // Checked right after the press with no waiting, so the closing happens synchronously.
    EXPECT_FALSE(source->isSettingsPanelVisible());
    EXPECT_EQ(notes.count(FWTOCPCaptureSourceShouldHideSettingsOverlay), 1);
    ASSERT_TRUE(waitUntil([&] { return window.movie.frameCount() == 1u; }));
    // The fake keeps the last interface status it received; this waits until that status carries
    // settings mode off.
    ASSERT_TRUE(waitUntil([&] {
        const QVariantMap status = camera.fake.statistics().lastInterfaceStatus;
        return status.contains(kOCPInterfaceStatusSettingsModeEnabled)
               && !status.value(kOCPInterfaceStatusSettingsModeEnabled).toBool();
    }));
}

// Calls the static rotation on a 40 by 30 picture. Orientations 1 and 2 swap the sides to 30 by
// 40, orientations 0, 3 and 4 keep them, and every result starts at 0, 0.
TEST(FWTOCPCaptureSource, QuarterTurnsFollowTheCameraOrientation) {
    const imaging::Image picture = imaging::Image::fromBitmap(FakePictures::frame(1, QSize(40, 30)));
    struct Case {
        int orientation;
        int width;
        int height;
    };
    for (const Case& c : {Case{0, 40, 30}, Case{1, 30, 40}, Case{2, 30, 40}, Case{3, 40, 30}, Case{4, 40, 30}}) {
        const imaging::Image turned = FWTOCPCaptureSource::updateRotationOfImage(picture, c.orientation);
        EXPECT_EQ(turned.extent().width(), c.width) << c.orientation;
        EXPECT_EQ(turned.extent().height(), c.height) << c.orientation;
        EXPECT_EQ(turned.extent().minX(), 0) << c.orientation;
        EXPECT_EQ(turned.extent().minY(), 0) << c.orientation;
    }
    // A null image comes back null.
    EXPECT_TRUE(FWTOCPCaptureSource::updateRotationOfImage({}, 1).isNull());
}

// The placeholder source is chosen first so the window has a former source. The camera with
// authorization 1 turns this computer down, so the window returns to the placeholder and releases
// the camera.
TEST(FWTOCPCaptureSource, ACameraThatRefusesThisComputerGivesTheWindowBackItsFormerSource) {
    RemoteWindow window;
    FakeCameraOptions refusing = streaming();
    refusing.authorization = 1;
    RemoteCamera camera(refusing);
    camera.announce(*window.manager);
    FWTCaptureSource* none = window.controller->sourceForName(QStringLiteral("FWTNoneCaptureSource"));
    ASSERT_TRUE(none);
    window.controller->selectDeviceWithName(none->deviceNames().value(0), none);
    window.controller->selectDeviceWithName(camera.menuName(), window.source());
    // The switch to the camera is immediate; the refusal only arrives later over the link.
    ASSERT_EQ(window.controller->selectedSource(), window.source());

    ASSERT_TRUE(waitUntil([&] { return window.controller->selectedSource() == none; }));
    EXPECT_FALSE(window.source()->canCapture());
    EXPECT_FALSE(window.source()->selectedDevice()) << "the camera is let go";
}

// Interface status from the camera reaches observers as source notifications on the main thread. A
// focus point set in the window travels back in the next interface status.
TEST(FWTOCPCaptureSource, TheCameraPointsAndSettingsReachTheWindowOnTheMainThreadAndBack) {
    RemoteWindow window;
    RemoteCamera camera(streaming());
    camera.announce(*window.manager);
    FWTOCPCaptureSource* source = window.source();
    window.controller->selectDeviceWithName(camera.menuName(), source);
    // Waits until statuses have gone both ways, so that later messages are the ones this test
    // sends.
    ASSERT_TRUE(waitUntil([&] {
        return source->canCapture() && source->selectedDevice()->hasReceivedInterfaceStatus()
               && source->selectedDevice()->hasSentInterfaceStatus();
    }));
    // Each observer appends what it sees and records whether any notification arrived off the main
    // thread.
    QList<platform::Notification> seen;
    bool offMainThread = false;
    std::vector<platform::Observation> observations;
    for (const QString& name : {FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification,
                                FWTOCPCaptureSourceFocusSettingDidChangeNotification,
                                FWTOCPCaptureSourceExposureSettingDidChangeNotification}) {
        observations.push_back(platform::NotificationCenter::defaultCenter().addObserverForName(
            name, source, [&](const platform::Notification& n) {
                offMainThread |= !platform::isMainThread();
                seen.append(n);
            }));
    }
    auto count = [&](const QString& name) {
        return std::count_if(seen.begin(), seen.end(), [&](const platform::Notification& n) { return n.name == name; });
    };

    // Sends a focus point of 0.25, 0.75 and exposure mode 0.
    camera.fake.sendInterfaceStatus({{kOCPInterfaceStatusFocusPIODictionary, QVariantMap{{"X", 0.25}, {"Y", 0.75}}},
                                     {kOCPInterfaceStatusExposureMode, 0}});
    ASSERT_TRUE(waitUntil([&] {
        return count(FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification) >= 1
               && count(FWTOCPCaptureSourceExposureSettingDidChangeNotification) >= 1;
    }));
    EXPECT_FALSE(offMainThread);
    for (const platform::Notification& n : seen) {
        if (n.name == FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification) {
            EXPECT_EQ(n.userInfo.value("focusPointValue").toPointF(), QPointF(0.25, 0.75));
            // The exposure point was not sent and is expected at 0.5, 0.5.
            EXPECT_EQ(n.userInfo.value("exposurePointValue").toPointF(), QPointF(0.5, 0.5));
        }
    }
    EXPECT_EQ(source->focusPoint(), QPointF(0.25, 0.75));

    // The window's own point goes to the camera with the next interface status.
    source->setFocusPoint(QPointF(0.1, 0.2));
    // An exact double comparison: 0.1 and 0.2 must come through the status unchanged.
    ASSERT_TRUE(waitUntil([&] {
        const QVariantMap poi =
            camera.fake.statistics().lastInterfaceStatus.value(kOCPInterfaceStatusFocusPIODictionary).toMap();
        return poi.value("X").toDouble() == 0.1 && poi.value("Y").toDouble() == 0.2;
    }));
}
