// The device sources in a project window as the program installs them: the window restores
// the lavfi test device (the first real device), the recording tab shows the video
// source's options panel and the continuous-recording panel, and a continuous recording of
// two seconds at 30 pictures per second becomes 24 frames of the 12 fps project, which
// ffprobe counts in the saved file. A screenshot shows the window.
#include "FFprobe.h"
#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCompositorInstaller.h"
#include "FWTSidebarContinuousRecordingController.h"
#include "FWTSourceOptionsViewController.h"
#include "FWTVideoCaptureSource.h"
#include "FWTWindowCaptureSourceController.h"

#include "DXGWorldTexture.h"
#include "DocumentTestSupport.h"

#include "EventLoopSpin.h"
#include "UserDefaults.h"
#include "VideoDeviceCatalog.h"

#include <QTest>

namespace {

// Installs the sources as the program does, resetting the registry first so registrations from
// earlier tests do not carry over.
class SourcesInWindow : public fwdoc::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        FWTCaptureSourceRegistry::resetForTesting();
        FWTCompositorInstaller::install();
        FWTWindowCaptureSourceController::install();
        FWTCaptureSourcesInstaller::install();
        // The catalog is shared across tests, so this 320 × 240, 30 fps device must be removed
        // again in TearDown.
        platform::capture::VideoDeviceCatalog::shared().addTestDevice(
            platform::capture::VideoDeviceCatalog::standardTestDevice(QStringLiteral("Test Video Device"), 320, 240,
                                                                      30));
        // With no megabytes required to stay free, a low free-space reading cannot cut the
        // recording short.
        platform::UserDefaults::standardUserDefaults().setInteger(
            0, QStringLiteral("Stop Recording Remaining Mega Bytes"));
        // Errors are kept as text so a failing assertion can print them.
        FWTCaptureServices::shared().presentError = [this](const platform::Error& e, QWidget*) {
            errors << e.localizedDescription();
        };
    }
    // Every global touched by SetUp or the installers is reset, so the next test starts from
    // defaults.
    void TearDown() override {
        DocumentTest::TearDown();
        DXGWorldTexture::uninstall();
        platform::capture::VideoDeviceCatalog::shared().removeAllTestDevices();
        FWTCapturePreviewTexture::setFactory({});
        FWTCaptureSource::setPanelFactories({}, {});
        FWTCaptureSourceRegistry::resetForTesting();
        FWTCaptureServices::resetForTesting();
    }
    QStringList errors;
};

} // namespace

TEST_F(SourcesInWindow, AContinuousRecordingBecomesFramesOfTheSavedProject) {
    const QString path = folder + "/continuous.mov";
    FWTMovieDocument* document = newProject(path, 320, 240);
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    auto* capture = dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController());
    ASSERT_NE(capture, nullptr);
    FWTCaptureSourceController& controller = capture->controller();
    // The window restores the device asynchronously, hence the wait.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return controller.selectedDeviceName() == "Test Video Device"; }));
    auto* video = dynamic_cast<FWTVideoCaptureSource*>(controller.selectedSource());
    ASSERT_NE(video, nullptr);
    // More than three delivered pictures shows the live picture flows before recording starts.
    ASSERT_TRUE(
        platform::testing::spinUntil([&] { return video->deliveredFrameCount() > 3; }, std::chrono::seconds(10)));
    EXPECT_NE(dynamic_cast<FWTDefaultSourceOptionsViewController*>(video->sourceOptionsViewController()), nullptr);

    auto* panel =
        dynamic_cast<FWTSidebarContinuousRecordingController*>(wc->sidebarRecordingContinuousRecordingController());
    ASSERT_NE(panel, nullptr) << "the recording tab made the installed continuous-recording panel";
    QWidget* window = wc->window();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // In the default seconds mode, a value of 2 becomes a 2.0 s limit on the controller.
    panel->setContinuousRecordingValue(2);
    EXPECT_DOUBLE_EQ(controller.maxRecordingTime(), 2.0);
    controller.setIsLiveRecordingMode(true);
    EXPECT_EQ(panel->countDownString(), QStringLiteral("Continuous"));

    FWTMovie* movie = wc->theStopMotionMovie();
    controller.captureButtonPressed(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return panel->isRecording(); }));
    // This waits until a second has visibly elapsed, so the screenshots show a recording in
    // progress.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return panel->countDownString().startsWith("Running: 00:00:01"); },
                                             std::chrono::seconds(5)));
    const QDir artifacts(platform::testing::artifactsDir(QStringLiteral("capturesources")));
    window->grab().save(artifacts.filePath("recording-window.png"));
    if (QWidget* section = panel->view())
        section->grab().save(artifacts.filePath("continuous-recording-panel.png"));
    // 2 s at the project's 12 fps gives 24 frames, and the session must also have stopped. On
    // failure, the collected errors and the frame count are printed.
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] { return movie->frameCount() == 24 && !controller.isCaptureSessionRunning(); }, std::chrono::seconds(20)))
        << errors.join("; ").toStdString() << " frames " << movie->frameCount();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    platform::Error error;
    // Saving writes the project to `path`, where ffprobe must find the same 24 frames.
    ASSERT_TRUE(document->save(&error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(capturetest::probe(path).frames, 24);
}
