// The main road: a project window with a generated test picture as its source; capture key
// presses put frames into the project (the space bar through the transport bar, a keypad
// digit straight to the capture-source controller), the project is saved, and ffprobe counts
// the frames in the file.
#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCompositorPreviewTexture.h"
#include "FWTTestPatternCaptureSource.h"
#include "FWTTimelapseController.h"
#include "FWTTimelapsePanel.h"
#include "FWTWindowCaptureSourceController.h"

#include "DXGWorldTexture.h"
#include "DXPreviewTexture.h"
#include "DocumentTestSupport.h"
#include "FWTCompositorInstaller.h"
#include "FWTDocumentWindowPlaceholders.h"
#include "ShortcutPresets.h"

#include "ActionChain.h"
#include "Application.h"
#include "Bundle.h"
#include "EventLoopSpin.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "MenuLoader.h"
#include "UserDefaults.h"

#include <QKeyEvent>
#include <QTest>

namespace {

// Stands in for the transport bar: its capture command goes to the window's capture-source
// controller, as the bar's does.
class ForwardingTransportBar : public FWTPlaceholderPlayHeadController {
public:
    explicit ForwardingTransportBar(FWTMovieDocumentWindowController* wc) : m_wc(wc) {}
    // Counts each press before handing it on, so the test can tell that the space bar reached this
    // bar. The selector string names the controller's captureButtonPressed slot on the action
    // chain, and the sender goes along wrapped as a QObject pointer.
    void captureButtonPressed(QObject* sender) override {
        ++presses;
        platform::ActionChain::invoke(m_wc->captureSourceController(), QStringLiteral("captureButtonPressed:"),
                                      QVariant::fromValue<QObject*>(sender));
    }
    int presses = 0;

private:
    // A raw pointer to the window that made this bar through the parts factory set up in SetUp.
    FWTMovieDocumentWindowController* m_wc;
};

// Other tests' windows share the X server and may take the focus: ask again until this
// window is the key window of this program.
bool makeKeyWindow(QWidget* window) {
    // spinUntil turns the event loop until the predicate holds. Each failed try raises and
    // activates the window once more and returns false, so the loop asks again on its next turn.
    return platform::testing::spinUntil([window] {
        if (QApplication::activeWindow() == window)
            return true;
        window->raise();
        window->activateWindow();
        return false;
    });
}

class CaptureMainRoad : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // Resetting first leaves one registered source class for this test: a 320 by 240 test
        // picture at 30 per second named "Test Picture", which the window later selects as its
        // first real device.
        FWTCaptureSourceRegistry::resetForTesting();
        FWTTestPatternCaptureSource::registerSourceClass(FWTCaptureSourceRegistry::shared(),
                                                         {320, 240, 30, "Test Picture"});
        // As the program does: the compositor shows the live picture over the frames taken.
        FWTCompositorInstaller::install();
        // From here on, each new document window builds an FWTWindowCaptureSourceController and
        // the time-lapse panel.
        FWTWindowCaptureSourceController::install();
        // Replaces the window's play-head controller factory, so each window gets a
        // ForwardingTransportBar and the test can count space-bar presses.
        FWTDocumentWindowParts::shared().playHeadController = [](FWTMovieDocumentWindowController* wc) {
            return std::unique_ptr<FWTPlayHeadControllerInterface>(std::make_unique<ForwardingTransportBar>(wc));
        };
        ShortcutPresets::registerDefaultShortcuts();
        // The space bar's shortcut performs the main menu's "Capture Frame" item.
        platform::Error error;
        mainMenu = platform::MenuLoader::menuFromFile(
            platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")),
            &error);
        // An assertion in SetUp ends SetUp when it fails; the message carries the loader's error
        // text for a missing or unreadable MainMenu plist.
        ASSERT_NE(mainMenu, nullptr) << error.localizedDescription().toStdString();
        platform::Application::setMainMenu(mainMenu.get());
        // Zero for the length of the test; TearDown removes the key again, so no value carries
        // over into later tests.
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        // Sounds stay on so the expected {"CaptureStart", "CaptureEnd"} list can reach the
        // recorder below.
        platform::UserDefaults::standardUserDefaults().setBool(true, FWTPlayCaptureFeedbackSoundKey);
        // Sound names are recorded instead of played. The lambda captures this, so TearDown resets
        // the services before the fixture goes away.
        FWTCaptureServices::shared().playSound = [this](const QString& name) { sounds << name; };
        // Presented errors are kept as text rather than shown, so a failing assertion can print
        // them.
        FWTCaptureServices::shared().presentError = [this](const platform::Error& e, QWidget*) {
            errors << e.localizedDescription();
        };
    }
    void TearDown() override {
        DocumentTest::TearDown();
        DXGWorldTexture::uninstall();
        // Clears the application's pointer before mainMenu.reset() frees the menu it came from.
        platform::Application::setMainMenu(nullptr);
        mainMenu.reset();
        // An empty factory clears the preview-texture factory left by the installs in SetUp.
        FWTCapturePreviewTexture::setFactory({});
        FWTCaptureSourceRegistry::resetForTesting();
        FWTCaptureServices::resetForTesting();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTPlayCaptureFeedbackSoundKey);
    }
    QStringList sounds;
    QStringList errors;
    std::unique_ptr<platform::Menu> mainMenu;
};

TEST_F(CaptureMainRoad, KeyPressesCaptureFramesThatTheSavedProjectHolds) {
    const QString path = folder + "/main-road.mov";
    FWTMovieDocument* document = newProject(path, 320, 240);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // The cast gives null when the window built some other controller, meaning the install in
    // SetUp did not take effect.
    auto* capture = dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController());
    ASSERT_NE(capture, nullptr) << "the window made the installed capture-source controller";
    FWTCaptureSourceController& controller = capture->controller();
    FWTMovie* movie = wc->theStopMotionMovie();
    ASSERT_NE(movie, nullptr);

    // The window restores the source on its next turn: the first real device, the test picture.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return controller.selectedDeviceName() == "Test Picture"; }));
    // The cast checks that the selected source is the registered test-picture class, which the
    // frame checks below need.
    auto* source = dynamic_cast<FWTTestPatternCaptureSource*>(controller.selectedSource());
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return source->livePreviewState() == FWTLivePreviewStateOn; }));
    // Waiting for three frames makes sure pictures are flowing before anything is captured.
    ASSERT_TRUE(source->waitForFrames(3));
    // The live picture reaches the compositor's preview texture.
    auto* preview = dynamic_cast<DXPreviewTexture*>(capture->previewTexture());
    ASSERT_NE(preview, nullptr);
    // The texture's frame stays null until the first live picture arrives.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !preview->videoFrame().isNull(); }));

    QWidget* window = wc->window();
    window->resize(900, 640);
    window->show();
    // Key events are sent only after the window is shown and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The capture command goes along the action chain of the key window.
    ASSERT_TRUE(makeKeyWindow(window));

    // The space bar: one frame, through the shortcut table and the transport bar.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent delivers the event synchronously, so the shortcut has already run when the bar's
    // count is read.
    QCoreApplication::sendEvent(window, &space);
    auto* bar = dynamic_cast<ForwardingTransportBar*>(wc->playHeadController());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->presses, 1);
    // The capture ends asynchronously. The wait needs both the frame and the end of the session;
    // on timeout it prints the recorded errors and sounds.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return movie->frameCount() == 1 && !controller.isCaptureSessionRunning();
    })) << errors.join("; ").toStdString()
        << " sounds " << sounds.join(",").toStdString();
    const int64_t firstShot = source->lastCapturedFrameNumber();
    // Three frames were awaited before the press, so the shot is expected to be no earlier than
    // frame number 2.
    EXPECT_GE(firstShot, 2);
    EXPECT_EQ(sounds, (QStringList{"CaptureStart", "CaptureEnd"}));

    // Keypad 3: three frames of a later picture.
    ASSERT_TRUE(source->waitForFrames(firstShot + 2));
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier, QStringLiteral("3"));
    // The keypad modifier tells it apart from the top-row 3. The window handles the key itself and
    // returns true, and the three shots bring the count from 1 to 4.
    EXPECT_TRUE(wc->processKeyDownEvent(&three));
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return movie->frameCount() == 4 && !controller.isCaptureSessionRunning(); }));
    EXPECT_GT(source->lastCapturedFrameNumber(), firstShot);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // The cut point follows the inserted frames: 1 + 3 puts it at 4.
    EXPECT_EQ(movie->cutPoint(), 4);

    // The window's image is kept among the capture artifacts.
    window->grab().save(
        QDir(platform::testing::artifactsDir(QStringLiteral("capture"))).filePath("main-road-window.png"));

    platform::Error error;
    // The document is saved first, then ffprobe counts the frames in the written file, which must
    // match the four in memory.
    ASSERT_TRUE(document->save(&error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(fwdoc::ffprobeFrameCount(path), 4);
    QFile::copy(path, QDir(platform::testing::artifactsDir(QStringLiteral("capture"))).filePath("main-road.mov"));
}

TEST_F(CaptureMainRoad, TheCaptureKeyStartsAndStopsAnEnabledTimeLapse) {
    const QString path = folder + "/time-lapse.mov";
    // A smaller 160 by 120 project keeps this run light.
    FWTMovieDocument* document = newProject(path, 160, 120);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    auto* capture = dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController());
    ASSERT_NE(capture, nullptr);
    FWTCaptureSourceController& controller = capture->controller();
    // selectedSource can be null until the window restores its source on a later turn, so the
    // check waits for both the source and its live preview.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        auto* source = controller.selectedSource();
        return source && source->livePreviewState() == FWTLivePreviewStateOn;
    }));
    auto* panel = dynamic_cast<FWTTimelapsePanel*>(wc->timelapseController());
    ASSERT_NE(panel, nullptr) << "the recording sidebar made the installed time-lapse panel";
    // The panel's time-lapse controller appears later, so the test waits for it.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return panel->timelapse() != nullptr; }));
    FWTTimelapseController* lapse = panel->timelapse();
    // The interval and the switch are set only after the source reports that it can do time-lapse
    // capture.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return lapse->canSourceDoTimelapseCapture(); }));
    // With a 0.2 second interval, three frames arrive in well under a second once the time lapse
    // starts.
    lapse->setTimeLapseIntervalInSeconds(0.2);
    lapse->setTimeLapseEnabled(true);

    QWidget* window = wc->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(makeKeyWindow(window));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window, &space);
    // The press is delivered synchronously, so the time lapse is already running with no waiting.
    ASSERT_TRUE(panel->isTimeLapseRunning());
    // While it runs, every device of this window's menu is off.
    for (const auto& entry : controller.deviceMenuEntries())
        EXPECT_FALSE(entry.enabled) << entry.title.toStdString();
    // At least three rather than exactly three, because shots keep coming while the time lapse
    // runs.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return wc->theStopMotionMovie()->frameCount() >= 3; }));
    // The countdown begins with zero hours, minutes and seconds because the interval is shorter
    // than a second.
    EXPECT_TRUE(lapse->timeLapseCountDownString().startsWith("Next: 00:00:00."))
        << lapse->timeLapseCountDownString().toStdString();
    window->grab().save(
        QDir(platform::testing::artifactsDir(QStringLiteral("capture"))).filePath("time-lapse-window.png"));
    // Other windows may have taken the focus during the wait, so this one is made key again before
    // the second press.
    ASSERT_TRUE(makeKeyWindow(window));
    QCoreApplication::sendEvent(window, &space);
    EXPECT_FALSE(panel->isTimeLapseRunning());
    // A shot already under way may still be running, so the frame count is read only after it
    // ends.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !controller.isCaptureSessionRunning(); }));
    const unsigned frames = wc->theStopMotionMovie()->frameCount();
    platform::Error error;
    ASSERT_TRUE(document->save(&error)) << error.localizedDescription().toStdString();
    // The saved file must hold the same number of frames the movie had when the time lapse
    // stopped.
    EXPECT_EQ(fwdoc::ffprobeFrameCount(path), int(frames));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace
