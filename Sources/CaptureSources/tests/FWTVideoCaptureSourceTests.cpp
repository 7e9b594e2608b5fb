// The video-device source on lavfi test devices, in a document window's controller with a
// manual clock: the live picture flows and a capture inserts the newest one; a capture
// before the first picture, a device that sends nothing, a busy device and a device that
// goes away each end with their error, and the "Source" menu falls back.
#include "FFprobe.h"
#include "FWTCaptureSourcesInstaller.h"
#include "FWTCaptureTestSupport.h"
#include "FWTVideoCaptureSource.h"

#include "VideoDeviceCatalog.h"

#include <QTemporaryDir>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

using namespace capturetest;
using platform::capture::VideoDeviceCatalog;
using platform::capture::VideoDeviceInfo;

namespace {

VideoDeviceInfo lavfi(const QString& name, const QString& graph, int simulatedOpenError = 0) {
    return VideoDeviceInfo{name, QStringLiteral("lavfi"), graph, QStringLiteral("lavfi-") + name, simulatedOpenError};
}

struct VideoWindow : ::testing::Test {
    VideoWindow() {
        catalog.addTestDevice(
            lavfi(QStringLiteral("Moving Picture"), QStringLiteral("testsrc2=size=160x120:rate=60,realtime")));
        // Opens, but no picture ever comes: a camera that stalls from the start.
        catalog.addTestDevice(
            lavfi(QStringLiteral("Silent Camera"), QStringLiteral("testsrc2=size=160x120:duration=0")));
        catalog.addTestDevice(lavfi(QStringLiteral("Busy Camera"), QStringLiteral("testsrc2"), AVERROR(EBUSY)));
        FWTRegisterBuiltinCaptureSources(registry);
        registry.registerSourceClassWithName(QStringLiteral("FWTVideoCaptureSource"),
                                             [this](FWTCaptureSourceDelegate* d) {
                                                 std::vector<std::unique_ptr<FWTCaptureSource>> list;
                                                 auto source = std::make_unique<FWTVideoCaptureSource>(&catalog);
                                                 source->setCaptureDelegate(d);
                                                 list.push_back(std::move(source));
                                                 return list;
                                             });
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        // Tests run side by side: each has its own project file and exchange folder.
        path = artifacts() + "/video-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".mov";
        FWTCaptureTrack::setExchangeFolderFunction([this] { return exchange.path(); });
        QFile::remove(path);
        EXPECT_EQ(movie.createQTMovieWithSettings(preset(160, 120, 12), path, false), 0);
        host.movie = &movie;
        host.folder = artifacts();
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
        video =
            dynamic_cast<FWTVideoCaptureSource*>(controller->sourceForName(QStringLiteral("FWTVideoCaptureSource")));
    }
    ~VideoWindow() override {
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
        FWTCaptureTrack::setExchangeFolderFunction({});
    }
    void select(const QString& device) { controller->selectDeviceWithName(device, video); }
    bool waitForFrames(int64_t count) {
        return platform::testing::spinUntil([&] { return video->deliveredFrameCount() >= count; },
                                            std::chrono::seconds(10));
    }
    // The menu fell back to its first item, the placeholder.
    bool fellBack() const { return controller->selectedSource() && controller->selectedSource()->sortOrder() == 0; }

    QTemporaryDir emptyRoot;
    QTemporaryDir exchange;
    VideoDeviceCatalog catalog{emptyRoot.filePath(QStringLiteral("dev")), emptyRoot.filePath(QStringLiteral("sys"))};
    ServiceRecorder services;
    FWTCaptureSourceRegistry registry;
    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    platform::UndoManager undo;
    FWTMovie movie;
    FakeHost host;
    QString path;
    std::unique_ptr<FWTCaptureSourceController> controller;
    FWTVideoCaptureSource* video = nullptr;
};

} // namespace

TEST_F(VideoWindow, LivePictureFlowsAndACaptureInsertsTheNewest) {
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->sortOrder(), 100);
    EXPECT_EQ(video->deviceNames(), QStringList({QStringLiteral("Moving Picture"), QStringLiteral("Silent Camera"),
                                                 QStringLiteral("Busy Camera")}));
    select(QStringLiteral("Moving Picture"));
    EXPECT_EQ(controller->selectedSource(), video);
    EXPECT_EQ(video->selectedDeviceName(), QStringLiteral("Moving Picture"));
    EXPECT_EQ(video->livePreviewState(), FWTLivePreviewStateOn);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_TRUE(platform::testing::spinUntil([&] { return video->devicePixelResolution() == QSizeF(160, 120); }));
    EXPECT_EQ(video->pixelResolutionString(), QStringLiteral("160 x 120 pixels"));

    controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return movie.frameCount() == 1; }));
    EXPECT_TRUE(services.errors.empty());
    // The capture took the picture that was newest when the main thread ended it; the
    // device kept going afterwards.
    const int64_t atCapture = video->deliveredFrameCount();
    EXPECT_EQ(video->unprocessedCaptureFrame().extent().width(), 160);
    EXPECT_TRUE(waitForFrames(atCapture + 2));

    // Pausing stops the hand-over; resuming starts it again.
    int state = 0;
    video->requestPauseLivePreviewWithCompletionHandler([&](int s, const platform::Error&) { state = s; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return state == FWTLivePreviewStatePaused; }));
    video->requestResumeLivePreviewWithCompletionHandler([&](int s, const platform::Error&) { state = s; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return state == FWTLivePreviewStateOn; }));
}

TEST_F(VideoWindow, ACaptureBeforeTheFirstPictureIs1002) {
    select(QStringLiteral("Silent Camera"));
    platform::Error error;
    EXPECT_FALSE(video->captureForObject(controller.get(), &error));
    EXPECT_EQ(error.code(), 1002);
    EXPECT_FALSE(video->isCapturing());
}

TEST_F(VideoWindow, NoPicturesWithinTenSecondsIsUnableToGetFrames) {
    select(QStringLiteral("Silent Camera"));
    ASSERT_TRUE(video->hasErrorTimer());
    clock->advanceSeconds(9.9);
    EXPECT_TRUE(services.errors.empty());
    clock->advanceSeconds(0.2);
    ASSERT_EQ(services.errors.size(), 1u);
    // Not "Codec is missing": here nothing is missing, the device just sends nothing.
    EXPECT_EQ(services.errors[0].code(), 1012);
    EXPECT_TRUE(video->isDeviceWithNameBusy(QStringLiteral("Silent Camera")));
    EXPECT_TRUE(video->selectedDeviceName().isEmpty());
    EXPECT_TRUE(fellBack());
    controller->updateDeviceMenu();
    for (const auto& entry : controller->deviceMenuEntries()) {
        if (entry.deviceName == QStringLiteral("Silent Camera")) {
            EXPECT_FALSE(entry.enabled);
        }
    }
}

TEST_F(VideoWindow, AStreamThatFlowsPassesTheCheck) {
    select(QStringLiteral("Moving Picture"));
    ASSERT_TRUE(waitForFrames(1));
    clock->advanceSeconds(10.1);
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(video->selectedDeviceName(), QStringLiteral("Moving Picture"));
}

TEST_F(VideoWindow, BusyAndVanishedDevicesGiveTheirErrorAndTheMenuFallsBack) {
    select(QStringLiteral("Busy Camera"));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !services.errors.empty(); }));
    EXPECT_EQ(services.errors[0].domain(), FWTCaptureSourceErrorDomain);
    EXPECT_EQ(services.errors[0].code(), 8012);
    EXPECT_TRUE(video->isDeviceWithNameBusy(QStringLiteral("Busy Camera")));
    EXPECT_TRUE(fellBack());

    // Unplugging the device it failed on makes it usable again when it returns.
    catalog.removeTestDevice(QStringLiteral("Busy Camera"));
    EXPECT_FALSE(video->isDeviceWithNameBusy(QStringLiteral("Busy Camera")));

    // The selected device goes away: nothing stays selected on it.
    select(QStringLiteral("Moving Picture"));
    ASSERT_TRUE(waitForFrames(1));
    catalog.removeTestDevice(QStringLiteral("Moving Picture"));
    EXPECT_FALSE(video->deviceNames().contains(QStringLiteral("Moving Picture")));
    EXPECT_NE(controller->selectedDeviceName(), QStringLiteral("Moving Picture"));
    EXPECT_TRUE(video->selectedDeviceName().isEmpty() || video->livePreviewState() == FWTLivePreviewStateOn);
    EXPECT_EQ(video->deliveredFrameCount(), 0);
}

namespace {

// Pictures as fast as they can be made: a recording's time is the pictures' own time, so
// two seconds of them need not take two seconds.
struct Recording : VideoWindow {
    Recording() {
        catalog.addTestDevice(lavfi(QStringLiteral("Fast Picture"), QStringLiteral("testsrc2=size=160x120:rate=30")));
        select(QStringLiteral("Fast Picture"));
        controller->setIsLiveRecordingMode(true);
    }
    ~Recording() override { FWTVideoCaptureSource::setFreeSpaceFunction({}); }
    QString recordingPath() { return video->continuousRecordingFileURL().toLocalFile(); }
};

} // namespace

TEST_F(Recording, TwoSecondsAtThirtyBecomeTwentyFourFramesAtTwelve) {
    controller->setMaxRecordingTime(2.0);
    controller->captureButtonPressed(nullptr);
    EXPECT_TRUE(video->isLiveRecording());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !video->isLiveRecording(); }, std::chrono::seconds(20)));
    Window::settle();
    // The time limit ends the recording without an error.
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(movie.frameCount(), 24u);
    EXPECT_TRUE(QFileInfo(recordingPath()).fileName().startsWith(QStringLiteral(".fwtContinuousRecording")));
    const capturetest::Probe recorded = capturetest::probe(recordingPath());
    EXPECT_EQ(recorded.frames, 60);
    EXPECT_NEAR(recorded.duration, 2.0, 1e-3);
    ASSERT_EQ(movie.updateMovieStorage(), 0);
    EXPECT_EQ(capturetest::probe(path).frames, 24);
}

TEST_F(Recording, TheSizeCapAndTooLittleSpaceAre8003) {
    // 500 MiB must stay free; 40 KiB above that is all the recording may take.
    platform::UserDefaults::standardUserDefaults().setInteger(500,
                                                              QStringLiteral("Stop Recording Remaining Mega Bytes"));
    FWTVideoCaptureSource::setFreeSpaceFunction(
        [](const QString&) { return std::optional<qint64>((500LL << 20) + (40 << 10)); });
    controller->setMaxRecordingTime(10.0);
    controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !video->isLiveRecording(); }, std::chrono::seconds(20)));
    Window::settle();
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].code(), 8003);
    EXPECT_LT(QFileInfo(recordingPath()).size(), (40 << 10) + 8192);

    FWTVideoCaptureSource::setFreeSpaceFunction([](const QString&) { return std::optional<qint64>(100LL << 20); });
    controller->captureButtonPressed(nullptr);
    Window::settle();
    ASSERT_EQ(services.errors.size(), 2u);
    EXPECT_EQ(services.errors[1].code(), 8003);
    EXPECT_FALSE(video->isLiveRecording());
}

TEST_F(Recording, TheEndOfARecordingDoesNotHoldTheDevicesThread) {
    controller->setMaxRecordingTime(0.1);
    controller->captureButtonPressed(nullptr);
    const int64_t before = video->deliveredFrameCount();
    // The main thread does not run here: a device thread that waited for it to take the
    // recording's end would deliver no further pictures.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (video->deliveredFrameCount() < before + 200 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_GE(video->deliveredFrameCount(), before + 200);
    EXPECT_TRUE(video->isLiveRecording()); // its end waits for the main thread
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !video->isLiveRecording(); }));
    Window::settle();
    EXPECT_EQ(movie.frameCount(), 2u); // 0.1 s at 12 frames per second
    EXPECT_TRUE(services.errors.empty());
}

TEST(FWTVideoCaptureSourceErrors, DeviceFailuresBecomeCaptureErrors) {
    using platform::capture::VideoDeviceFailure;
    const struct {
        VideoDeviceFailure failure;
        int code;
    } cases[] = {
        {VideoDeviceFailure::Vanished, 9003},    {VideoDeviceFailure::Bandwidth, 1012},
        {VideoDeviceFailure::Unsupported, 1011}, {VideoDeviceFailure::Busy, 8012},
        {VideoDeviceFailure::Failed, 8012},
    };
    for (const auto& c : cases) {
        platform::capture::VideoDeviceError failure{c.failure, AVERROR(EBUSY), QStringLiteral("Opening: busy")};
        const platform::Error error = FWTVideoCaptureSource::errorForDeviceFailure(failure);
        EXPECT_EQ(error.code(), c.code);
        // FFmpeg's own text travels along.
        EXPECT_TRUE(error.userInfo().contains(platform::UnderlyingErrorKey));
    }
}

TEST(FWTCaptureSourcesInstaller, TheDebugSettingOffersTheTestDeviceAtOnce) {
    auto& catalog = VideoDeviceCatalog::shared();
    const QString name = VideoDeviceCatalog::standardTestDevice().name;
    FWTCaptureSourcesInstaller::setOffersTestVideoDevice(true);
    EXPECT_TRUE(FWTCaptureSourcesInstaller::offersTestVideoDevice());
    ASSERT_TRUE(catalog.deviceWithName(name).has_value());
    EXPECT_EQ(catalog.deviceWithName(name)->url, QStringLiteral("testsrc2=size=1280x720:rate=30,realtime"));
    FWTCaptureSourcesInstaller::setOffersTestVideoDevice(false);
    EXPECT_FALSE(catalog.deviceWithName(name).has_value());
    EXPECT_FALSE(FWTCaptureSourcesInstaller::offersTestVideoDevice());
}
