// The controller without a display: sources and their order, the "Source" menu's entries
// and rules, selection and its refusals, persistence, and the capture road into the movie.
#include "FWTCaptureTestSupport.h"
#include "FWTNoneCaptureSource.h"

#include "NotificationCenter.h"

#include <QStorageInfo>

namespace {

using namespace capturetest;

// Each controller test gets a fresh Window whose controller it drives. SetUp first zeroes the
// free-space minimum in user defaults, so only a test that raises it meets that refusal. TearDown
// drops the window before removing the three defaults keys, so a selection or threshold saved by
// one test cannot carry into the next.
struct ControllerFixture : ::testing::Test {
    void SetUp() override {
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        window = std::make_unique<Window>();
        // A fatal failure in SetUp skips the test body, so no test runs against a window that
        // failed to build.
        ASSERT_TRUE(window->created);
    }
    void TearDown() override {
        window.reset();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        for (const QString& key :
             {FWTDiskSpaceRemainingForCapturingKey, FWTCaptureSourceSelectionKey, FWTCaptureSourceDeviceSelectionKey})
            defaults.removeObjectForKey(key);
    }
    FWTCaptureSourceController& controller() { return *window->controller; }
    // Flattens each menu entry into one string so a whole menu compares in one expectation. A
    // disabled entry gets " [off]" and a checked one " [on]", in that order; for example, a
    // disabled, checked "X" reads "X [off] [on]".
    QStringList titles() const {
        QStringList list;
        for (const auto& e : window->controller->deviceMenuEntries())
            list << e.title + (e.enabled ? "" : " [off]") + (e.checked ? " [on]" : "");
        return list;
    }

    // Tests read its events, errors and beeps. Because it is declared before window, it is
    // destroyed after any window the fixture still holds.
    ServiceRecorder services;
    std::unique_ptr<Window> window;
};

// The default window holds two sources, the placeholder first and the scripted one second. The
// menu lists the placeholder's single "None" entry followed by each scripted device, and nothing
// is checked until restoreDefaultSource picks an item.
TEST_F(ControllerFixture, SourcesAreSortedAndTheMenuListsTheirDevices) {
    ASSERT_EQ(controller().sources().size(), 2u);
    EXPECT_EQ(controller().sources()[0]->name(), "FWTNoneCaptureSource");
    EXPECT_EQ(controller().sources()[1]->name(), "ScriptedSource");
    EXPECT_EQ(titles(), (QStringList{"None", "Camera A", "Camera B"}));
    controller().restoreDefaultSource(); // item 1: the first real device
    EXPECT_EQ(controller().selectedSource(), window->scripted());
    EXPECT_EQ(controller().selectedDeviceName(), "Camera A");
    EXPECT_EQ(titles(), (QStringList{"None", "Camera A [on]", "Camera B"}));
}

TEST_F(ControllerFixture, OnlyThePlaceholderMeansItemZero) {
    // The replacement window's scripted source has no devices, so the placeholder's "None" is the
    // only entry and restoring the default has to fall back to item 0.
    window = std::make_unique<Window>(64, 48, 12, "placeholder.mov", [](ScriptedSource& s) { s.devices.clear(); });
    controller().restoreDefaultSource();
    EXPECT_EQ(controller().selectedSource()->name(), "FWTNoneCaptureSource");
    EXPECT_EQ(controller().selectedDeviceName(), "None");
    // Choosing the selected placeholder again changes nothing, and it cannot capture.
    int changes = 0;
    // changes counts only selected-device notifications posted with this controller as the object.
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTSelectedDeviceDidChangeNotification, &controller(), [&](const platform::Notification&) { ++changes; });
    // front() is the "None" entry that is already selected, so choosing it again must post
    // nothing.
    controller().selectDeviceFromMenuEntry(controller().deviceMenuEntries().front());
    EXPECT_EQ(changes, 0);
    // A null session means the placeholder is refused before any session is built.
    EXPECT_EQ(controller().createManualSessionWithCurrentSettings(), nullptr);
}

TEST_F(ControllerFixture, DeviceNameComesFromTheEntryNotItsTitle) {
    // The device name holds an ampersand and the source marks it not ready. Its entry therefore
    // gets a " (loading…)" suffix and is disabled, yet restoring the default still selects it by
    // its raw name.
    window = std::make_unique<Window>(64, 48, 12, "loading.mov", [](ScriptedSource& s) {
        s.devices = {QStringLiteral("R&D Cam")};
        s.notReady = {QStringLiteral("R&D Cam")};
    });
    const auto& entry = controller().deviceMenuEntries().at(1);
    EXPECT_EQ(entry.title, "R&D Cam (loading…)");
    EXPECT_FALSE(entry.enabled);
    controller().restoreDefaultSource();
    EXPECT_EQ(window->scripted()->selected, "R&D Cam"); // not the title with its suffix
}

TEST_F(ControllerFixture, MenuRulesUnderTimeLapseHereAndInAnotherDocument) {
    // This window is on Camera B, while the other window is on Camera A and runs the time lapse.
    window->selectScripted("Camera B");
    Window other(64, 48, 12, "other.mov");
    other.selectScripted("Camera A");
    FWTTimelapseController otherLapse(other.controller.get());
    // The time-lapse controller is wired into the other window's host and set up before it starts.
    other.host.timelapse = &otherLapse;
    otherLapse.setup();
    otherLapse.startTimeLapse(nullptr);
    ASSERT_TRUE(otherLapse.isTimeLapseRunning());
    // Every window rebuilt its menu on the notification: here only the other's device is off.
    EXPECT_EQ(titles(), (QStringList{"None", "Camera A [off]", "Camera B [on]"}));
    // In the document whose time lapse runs, every device is off.
    QStringList otherTitles;
    for (const auto& e : other.controller->deviceMenuEntries())
        otherTitles << e.title + (e.enabled ? "" : " [off]");
    EXPECT_EQ(otherTitles, (QStringList{"None [off]", "Camera A [off]", "Camera B [off]"}));
    // Stopping re-enables Camera A here, and the check on Camera B is left alone.
    otherLapse.stopTimeLapse(nullptr);
    EXPECT_EQ(titles(), (QStringList{"None", "Camera A", "Camera B [on]"}));
    // cleanup runs while other still exists; other is declared before otherLapse and so outlives
    // it.
    otherLapse.cleanup();
}

TEST_F(ControllerFixture, BusyAndRefusedDevicesAreOff) {
    window = std::make_unique<Window>(64, 48, 12, "busy.mov",
                                      [](ScriptedSource& s) { s.busy = {QStringLiteral("Camera B")}; });
    // A busy device stays listed, but its entry is disabled.
    EXPECT_EQ(titles(), (QStringList{"None", "Camera A", "Camera B [off]"}));
}

TEST_F(ControllerFixture, RefusedSwitchIsRefusedWhole) {
    window->selectScripted("Camera A");
    ScriptedSource* source = window->scripted();
    // With manual set, the capture stays open until finishCapture is called, so the switch below
    // meets a capture in progress.
    source->manual = true;
    controller().captureButtonPressed(nullptr);
    ASSERT_TRUE(source->isCapturing());
    const int selects = source->selectCalls;
    QStringList posted;
    // posted gathers the name of every notification delivered for the controller. The check only
    // needs the source-change name to be absent.
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        {}, &controller(), [&](const platform::Notification& n) { posted << n.name; });
    // Clearing events first makes the later isEmpty check about the refused switch alone.
    services.events.clear();
    controller().selectDeviceWithName("Camera B", source);
    EXPECT_EQ(source->selectCalls, selects); // the device was not opened
    EXPECT_EQ(source->selected, "Camera A");
    EXPECT_FALSE(posted.contains(FWTSelectedSourceDidChangeNotification));
    EXPECT_TRUE(services.events.isEmpty());
    EXPECT_NE(platform::UserDefaults::standardUserDefaults().stringForKey(FWTCaptureSourceDeviceSelectionKey),
              "Camera B");
    // Ends the open capture before the fixture tears down.
    source->finishCapture();
}

TEST_F(ControllerFixture, SelectionIsSavedAndRestored) {
    window->selectScripted("Camera B");
    // One selection logs exactly one service event named after the source.
    EXPECT_EQ(services.events, QStringList{"SelectedSource/ScriptedSource"});
    QVariantMap state;
    controller().saveToDocumentStateDict(state);
    EXPECT_EQ(state.value(FWTCaptureSourceSelectionKey), "ScriptedSource");
    EXPECT_EQ(state.value(FWTCaptureSourceDeviceSelectionKey), "Camera B");
    EXPECT_EQ(state.value(FWTCaptureSourceIsLiveRecordingModeKey), false);
    EXPECT_TRUE(state.contains(FWTCaptureSourceDeviceOrientationStateKey));

    // reopened restores from the defaults the first window wrote. fromState restores from the
    // dictionary after it is edited to Camera A and orientation 3, and those values must win.
    Window reopened(64, 48, 12, "reopened.mov");
    reopened.controller->restoreFromUserDefaults();
    EXPECT_EQ(reopened.controller->selectedDeviceName(), "Camera B");
    Window fromState(64, 48, 12, "state.mov");
    state[FWTCaptureSourceDeviceSelectionKey] = "Camera A";
    state[FWTCaptureSourceDeviceOrientationStateKey] = 3;
    fromState.controller->restoreFromDocumentStateDict(state);
    EXPECT_EQ(fromState.controller->selectedDeviceName(), "Camera A");
    EXPECT_EQ(fromState.controller->selectedSource()->deviceOrientation(), 3);
    // A device that no longer exists falls back to the first real device.
    Window gone(64, 48, 12, "gone.mov");
    gone.controller->restoreDeviceSelectionWithSourceName("ScriptedSource", "Camera Z");
    EXPECT_EQ(gone.controller->selectedDeviceName(), "Camera A");
}

// The selected device goes away: the fallback is the first device that is still there.
TEST_F(ControllerFixture, AVanishedDeviceFallsBackToOneThatIsStillThere) {
    window->selectScripted("Camera A");
    ASSERT_EQ(controller().selectedDeviceName(), "Camera A");
    ScriptedSource* source = window->scripted();
    source->devices = QStringList{"Camera B"};
    source->selected = QString("");
    // The source drops Camera A and clears its own selection before announcing the change. The
    // controller must stay on the same source and move to Camera B.
    source->postDevicesDidChangeNotification();
    EXPECT_EQ(controller().selectedSource(), source);
    EXPECT_EQ(controller().selectedDeviceName(), "Camera B");
    EXPECT_EQ(titles(), (QStringList{"None", "Camera B [on]"}));
}

TEST_F(ControllerFixture, AccessDeniedGoesBackToThePreviousSource) {
    // Selecting "None" first makes the placeholder the previous source, so access denied on the
    // scripted device returns there.
    controller().selectDeviceWithName("None", controller().sourceForName("FWTNoneCaptureSource"));
    window->selectScripted("Camera A");
    window->scripted()->postDeviceAceessDeniedNotification();
    EXPECT_EQ(controller().selectedSource()->name(), "FWTNoneCaptureSource");
}

TEST_F(ControllerFixture, CaptureKeyInsertsTheFrameThreeTimes) {
    window->selectScripted();
    auto session = controller().createManualSessionWithCurrentSettings();
    session->setInsertFrameCount(3);
    session->startSession();
    // The session is still running right after startSession and ends only once settle has run the
    // queued work. The cut point then sits at 3, after the three copies.
    EXPECT_TRUE(controller().isCaptureSessionRunning());
    Window::settle();
    EXPECT_FALSE(controller().isCaptureSessionRunning());
    EXPECT_TRUE(session->captureError().isNull());
    EXPECT_EQ(window->movie.frameCount(), 3u);
    EXPECT_EQ(window->movie.cutPoint(), 3);
}

TEST_F(ControllerFixture, FreeSpaceBelowTheMinimumNamesTheDocumentsVolume) {
    window->selectScripted();
    platform::UserDefaults::standardUserDefaults().setInteger(500, FWTDiskSpaceRemainingForCapturingKey);
    // Free space of 499 is one below the 500 minimum, which is enough to fail. The error's
    // description names the display name of the volume holding the document's folder.
    window->host.freeSpace = 499;
    controller().captureButtonPressed(nullptr);
    ASSERT_EQ(services.errors.size(), 1u);
    const platform::Error& error = services.errors.front();
    EXPECT_EQ(error.code(), 28);
    const QString volume = QStorageInfo(window->host.folder).displayName();
    EXPECT_EQ(error.localizedDescription(),
              QString("The volume %1 does not have enough free space available.").arg(volume));
    EXPECT_EQ(window->scripted()->captureCalls, 0); // nothing reached the source
    // An untitled document (no file) never fails the check.
    window->host.freeSpace = 2147483647;
    controller().captureButtonPressed(nullptr);
    Window::settle();
    EXPECT_EQ(window->movie.frameCount(), 1u);
}

TEST_F(ControllerFixture, ALateSecondReportIsIgnored) {
    window->selectScripted();
    ScriptedSource* source = window->scripted();
    source->manual = true;
    controller().captureButtonPressed(nullptr);
    // The first finish carries the time-out error and ends the session. The second finish, with no
    // error, stands for a picture arriving after the session has already ended.
    source->laterError = FWTCaptureSourceError::captureErrorWithCode(1008);
    source->finishCapture(); // time-out
    EXPECT_FALSE(controller().isCaptureSessionRunning());
    const int unprepares = source->unprepareCalls;
    source->laterError = {};
    source->finishCapture(); // the late picture
    EXPECT_EQ(window->movie.frameCount(), 0u);
    EXPECT_EQ(source->unprepareCalls, unprepares + 1); // only the unprepare
    EXPECT_EQ(services.errors.size(), 1u);
}

TEST_F(ControllerFixture, NoPictureToInsertIs1013) {
    window->selectScripted();
    // An empty picture makes the insert fail with 1013 rather than adding an empty frame.
    window->scripted()->picture = {};
    controller().captureButtonPressed(nullptr);
    Window::settle();
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors.front().code(), 1013);
    EXPECT_EQ(services.errors.front().localizedDescription(), "Inserting image into movie failed.");
}

TEST_F(ControllerFixture, RemotePictureNeedsAnAuthorisedDevice) {
    window->selectScripted();
    ScriptedSource* source = window->scripted();
    // The remote trigger works from the unprocessed frame that is already set. With the device
    // unauthorised it reports 1004 and inserts nothing.
    source->setUnprocessedCaptureFrame(source->picture);
    source->setIsCaptureDeviceAuthorized(false);
    controller().captureRemotelyTriggered(nullptr);
    Window::settle();
    EXPECT_EQ(window->movie.frameCount(), 0u);
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors.front().code(), 1004);
    source->setIsCaptureDeviceAuthorized(true);
    controller().captureRemotelyTriggered(nullptr);
    EXPECT_EQ(window->movie.frameCount(), 0u); // on the next turn, without asking the device
    Window::settle();
    EXPECT_EQ(window->movie.frameCount(), 1u);
    // No capture was ever asked of the device; the inserted frame came from the unprocessed frame.
    EXPECT_EQ(source->captureCalls, 0);
}

TEST_F(ControllerFixture, InsertMultipleOnALiveSourceCapturesInsteadOfBeeping) {
    window->selectScripted();
    auto session = controller().createManualSession();
    // With live preview on, a preview-then-capture session inserting 2 takes real captures and
    // adds two frames without a beep.
    session->setCaptureType(FWTCaptureSessionTypePreviewThenCapture);
    session->setInsertFrameCount(2);
    session->startSession();
    Window::settle();
    EXPECT_EQ(services.beeps, 0);
    EXPECT_EQ(window->movie.frameCount(), 2u);
    // Without a live preview the still preview is the frame.
    window->scripted()->setLivePreviewState(FWTLivePreviewStateOff);
    auto still = controller().createManualSession();
    still->setCaptureType(FWTCaptureSessionTypePreviewThenCapture);
    still->startSession();
    Window::settle();
    // With live preview off, exactly one still preview is taken, and it becomes the third frame.
    EXPECT_EQ(window->scripted()->previewCalls, 1);
    EXPECT_EQ(window->movie.frameCount(), 3u);
}

TEST_F(ControllerFixture, TimeLapseShotWithoutLivePreviewTakesAStillPreview) {
    window->selectScripted();
    window->scripted()->setLivePreviewState(FWTLivePreviewStateOff);
    controller().createTimeLapseSessionWithCurrentSettings()->startSession();
    Window::settle();
    // With live preview off, one still preview serves as the shot and no capture is requested.
    EXPECT_EQ(window->scripted()->previewCalls, 1);
    EXPECT_EQ(window->scripted()->captureCalls, 0);
    EXPECT_EQ(window->movie.frameCount(), 1u);
}

TEST_F(ControllerFixture, SourcesThatCannotServeATypeEndWithTheirCode) {
    window->selectScripted();
    // Three refusals run in turn: a time lapse on a source that cannot do one, a continuous
    // recording, and the unknown type 5. Only the recording (1005) and the unknown type (1000)
    // reach the error service.
    window->scripted()->timeLapseCapable = false;
    controller().createTimeLapseSessionWithCurrentSettings()->startSession();
    auto recording = controller().createManualSession();
    recording->setCaptureMode(FWTCaptureModeContinuous);
    recording->startSession();
    auto unknown = controller().createManualSession();
    unknown->setCaptureType(5);
    unknown->startSession();
    QList<qint64> codes;
    for (const auto& e : services.errors)
        codes << e.code();
    EXPECT_EQ(codes, (QList<qint64>{1005, 1000})); // 1006 of the time-lapse shot is only logged
}

TEST_F(ControllerFixture, PreviewObserversMoveWithTheSelection) {
    struct Observer : FWTPreviewTextureObserver {
        void textureDidChange(FWTCapturePreviewTexture*) override { ++changes; }
        int changes = 0;
    } observer;
    // The observer is added before any source has a texture. Selecting the scripted device
    // attaches it to the new texture and notifies it at least once.
    controller().addPreviewObserver(&observer);
    window->selectScripted();
    ASSERT_NE(controller().previewTexture(), nullptr);
    EXPECT_TRUE(controller().previewTexture()->hasObserver(&observer));
    EXPECT_GE(observer.changes, 1);
    FWTCapturePreviewTexture* old = controller().previewTexture();
    controller().selectDeviceWithName("None", controller().sourceForName("FWTNoneCaptureSource"));
    EXPECT_EQ(controller().previewTexture(), nullptr); // the placeholder has none
    // Switching to the placeholder detaches the observer from the old texture.
    EXPECT_FALSE(old->hasObserver(&observer));
    // The observer is removed before it, a local, is destroyed.
    controller().removePreviewObserver(&observer);
}

} // namespace
