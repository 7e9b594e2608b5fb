// The source base and the picture sources without a window: the registry, live-preview
// requests on the source's queue, refusals reported on a later turn, time-outs, per-device
// settings, the pixel aspect ratio, orientation and the preview geometry, the text card.
#include "FWTCIImageCaptureSource.h"
#include "FWTCaptureTestSupport.h"
#include "FWTNoneCaptureSource.h"
#include "FWTTestPatternCaptureSource.h"

#include "CpuEvaluator.h"
#include "Dispatch.h"
#include "DispatchQueue.h"
#include "KeyPathObserver.h"
#include "NotificationCenter.h"

#include <thread>

namespace {

using namespace capturetest;

// A source whose live-preview hooks count their calls and whose abilities the test sets.
class HookSource : public FWTCaptureSource {
public:
    bool isLivePreviewSupported() const override { return supported; }
    bool canToggleLivePreview() const override { return toggle; }
    bool canPauseLivePreview() const override { return pause; }
    bool startLivePreviewFromPause(bool fromPause, platform::Error*) override {
        starts.push_back(fromPause);
        // The hook sets the new state itself, and the request's completion reports that state
        // back.
        setLivePreviewState(FWTLivePreviewStateOn);
        return true;
    }
    bool stopLivePreviewForPause(bool forPause, platform::Error*) override {
        stops.push_back(forPause);
        // forPause chooses the end state, so a pause request ends in Paused and any other stop
        // ends in Off.
        setLivePreviewState(forPause ? FWTLivePreviewStatePaused : FWTLivePreviewStateOff);
        return true;
    }
    // All three abilities default to true, so each test turns off only the one it probes.
    bool supported = true, toggle = true, pause = true;
    // Each hook call appends its fromPause or forPause flag in call order.
    std::vector<bool> starts, stops;
};

// Records each preview end and capture end in order. The other members give fixed answers, and
// movie() returns theMovie, which stays null unless a test sets it.
struct Delegate : FWTCaptureSourceDelegate {
    void capturePreviewDidEndWithError(const platform::Error& e) override { previewEnds.push_back(e); }
    void captureDidEndWithError(const platform::Error& e) override { captureEnds.push_back(e); }
    void recordingToURL(const QUrl&, const platform::Error&) override {}
    FWTMovie* movie() const override { return theMovie; }
    QWidget* window() const override { return nullptr; }
    bool isLiveRecordingMode() const override { return false; }
    double maxRecordingTime() const override { return 1.0; }
    void restoreDefaultSource() override {}
    void captureRemotelyTriggered(QObject*) override {}
    std::vector<platform::Error> previewEnds, captureEnds;
    FWTMovie* theMovie = nullptr;
};

// Runs one request and waits for its completion on the main thread.
std::pair<int, platform::Error> request(HookSource& source,
                                        void (FWTCaptureSource::*call)(FWTCaptureSource::LivePreviewHandler)) {
    // result stays empty until the completion runs. spinUntil turns the main loop so a handler
    // queued there can run. On a time-out the expectation fails, and the helper returns state 0
    // with a null error instead of throwing.
    std::optional<std::pair<int, platform::Error>> result;
    (source.*call)([&](int state, const platform::Error& error) { result = {state, error}; });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return result.has_value(); }));
    return result.value_or(std::pair<int, platform::Error>{0, {}});
}

TEST(FWTCaptureSourceRegistry, ExplicitRegistrationKeepsOneEntryPerName) {
    FWTCaptureSourceRegistry registry;
    // The registry is local, so registering twice proves it keeps one entry per name without
    // touching the shared registry.
    FWTRegisterBuiltinCaptureSources(registry);
    FWTRegisterBuiltinCaptureSources(registry);
    EXPECT_EQ(registry.registeredSourceClasses(), QStringList{"FWTNoneCaptureSource"});
    FWTTestPatternCaptureSource::registerSourceClass(registry);
    Delegate delegate;
    // Every created source must carry the delegate it was created with.
    auto sources = registry.createSourcesWithCaptureDelegate(&delegate);
    ASSERT_EQ(sources.size(), 2u);
    for (const auto& s : sources)
        EXPECT_EQ(s->captureDelegate(), &delegate);
    registry.unregisterSourceClassWithName("FWTTestPatternCaptureSource");
    EXPECT_FALSE(registry.isRegistered("FWTTestPatternCaptureSource"));
    EXPECT_TRUE(FWTCaptureSourceRegistry::shared().isRegistered("FWTNoneCaptureSource"));
}

TEST(FWTCaptureSource, LivePreviewRequests) {
    HookSource source;
    source.setLivePreviewState(FWTLivePreviewStateOff);
    // Starting from Off, enabling calls the start hook once with fromPause false and ends On.
    auto [state, error] = request(source, &FWTCaptureSource::requestEnableLivePreviewWithCompletionHandler);
    EXPECT_EQ(state, FWTLivePreviewStateOn);
    EXPECT_EQ(source.starts, std::vector<bool>{false}); // from stopped: the flag is clear
    // The first pause calls the stop hook with forPause true, and the second pause returns Paused
    // without another hook call.
    std::tie(state, error) = request(source, &FWTCaptureSource::requestPauseLivePreviewWithCompletionHandler);
    EXPECT_EQ(state, FWTLivePreviewStatePaused);
    std::tie(state, error) = request(source, &FWTCaptureSource::requestPauseLivePreviewWithCompletionHandler);
    EXPECT_EQ(state, FWTLivePreviewStatePaused); // already paused: no hook
    EXPECT_EQ(source.stops, std::vector<bool>{true});
    std::tie(state, error) = request(source, &FWTCaptureSource::requestEnableLivePreviewWithCompletionHandler);
    EXPECT_EQ(source.starts, (std::vector<bool>{false, true})); // from pause
    // Disabling ends Off with a null error.
    std::tie(state, error) = request(source, &FWTCaptureSource::requestDisableLivePreviewWithCompletionHandler);
    EXPECT_EQ(state, FWTLivePreviewStateOff);
    EXPECT_TRUE(error.isNull());
}

// Each row turns off one ability and must yield the Error state and its code without calling
// either hook. The codes are 8013 for an unsupported preview, 8014 when it cannot toggle, and 8015
// when it cannot pause.
TEST(FWTCaptureSource, LivePreviewRefusals) {
    const struct {
        bool supported, toggle, pause;
        bool pauseRequest;
        int code;
    } cases[] = {
        {false, true, true, false, 8013},
        {true, false, true, false, 8014},
        {true, true, false, true, 8015},
        {false, true, false, true, 8015}, // the second check's code wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        HookSource source;
        source.supported = c.supported;
        source.toggle = c.toggle;
        source.pause = c.pause;
        auto [state, error] =
            request(source, c.pauseRequest ? &FWTCaptureSource::requestPauseLivePreviewWithCompletionHandler
                                           : &FWTCaptureSource::requestEnableLivePreviewWithCompletionHandler);
        EXPECT_EQ(state, FWTLivePreviewStateError);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(source.starts.empty());
        EXPECT_TRUE(source.stops.empty());
    }
}

TEST(FWTCaptureSource, StateChangesFromTheQueueReachObserversOnTheMainThread) {
    HookSource source;
    source.setLivePreviewState(FWTLivePreviewStateOff);
    std::vector<bool> onMain;
    // Records, for each change of isLivePreviewEnabled, whether the callback ran on the main
    // thread. At least one change must arrive, and every one must be on main.
    auto watch =
        platform::observe(&source, "isLivePreviewEnabled", platform::ObservingOption::New,
                          [&](const QVariant&, const QVariant&) { onMain.push_back(platform::isMainThread()); });
    request(source, &FWTCaptureSource::requestEnableLivePreviewWithCompletionHandler);
    ASSERT_FALSE(onMain.empty());
    for (bool main : onMain)
        EXPECT_TRUE(main);
}

TEST(FWTCaptureSource, NotificationsPostedOnAFrameThreadReachObserversOnTheMainThread) {
    HookSource source;
    std::vector<bool> onMain;
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTCaptureSourceDevicesDidChangeNotification, &source,
        [&](const platform::Notification&) { onMain.push_back(platform::isMainThread()); });
    // The posting thread is joined before the check, yet nothing has arrived. Delivery waits for
    // the main loop, and then exactly one arrives, on main.
    std::thread([&] { source.postDevicesDidChangeNotification(); }).join();
    EXPECT_TRUE(onMain.empty()); // not on the posting thread
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !onMain.empty(); }));
    EXPECT_EQ(onMain, std::vector<bool>{true});
}

// Each row sets the current state and asks whether the target is reachable through the given
// transition. The same pair can flip with the transition: from 20 to 10, transition 12 is valid
// and 11 is not, while from 30 to 10 it is the reverse.
TEST(FWTCaptureSource, TransitionTable) {
    HookSource source;
    const struct {
        int current, target, transition;
        bool valid;
    } cases[] = {
        {-1, 30, 0, true},   {10, 20, 21, true}, {10, 30, 0, true},   {10, 10, 11, false}, {20, 10, 12, true},
        {20, 10, 11, false}, {30, 10, 11, true}, {30, 10, 12, false}, {0, 10, 11, false},  {11, 10, 12, false},
    };
    for (const auto& c : cases) {
        source.setLivePreviewState(c.current);
        EXPECT_EQ(source.isTransitionToLivePreviewStateValid(c.target, c.transition), c.valid)
            << c.current << " → " << c.target << " via " << c.transition;
    }
}

TEST(FWTCaptureSource, BaseRefusalsAndTimeOuts) {
    HookSource source;
    Delegate delegate;
    source.setCaptureDelegate(&delegate);
    platform::Error error;
    // With an error slot, a capture with no device fails at once with 1004 and never enters the
    // capturing state.
    EXPECT_FALSE(source.captureForObject(nullptr, &error));
    EXPECT_EQ(error.code(), 1004);
    EXPECT_FALSE(source.isCapturing());
    // Without an error slot the refusal is reported on a later turn, not within the call.
    EXPECT_FALSE(source.capturePreviewForObject(nullptr, nullptr));
    EXPECT_TRUE(source.isCapturingPreview());
    EXPECT_TRUE(delegate.previewEnds.empty());
    platform::testing::spinUntil([&] { return !delegate.previewEnds.empty(); });
    ASSERT_EQ(delegate.previewEnds.size(), 1u);
    EXPECT_EQ(delegate.previewEnds.front().code(), 1003);
    EXPECT_FALSE(source.isCapturingPreview());
    EXPECT_FALSE(source.recordForObject(nullptr, 1, &error));
    EXPECT_EQ(error.code(), 1005);
    // The bare base class refuses both live-preview hooks, with 8018 for start and 8019 for stop.
    FWTCaptureSource plain;
    EXPECT_FALSE(plain.startLivePreviewFromPause(false, &error));
    EXPECT_EQ(error.code(), 8018);
    EXPECT_FALSE(plain.stopLivePreviewForPause(false, &error));
    EXPECT_EQ(error.code(), 8019);

    // A time-out ends the capture once; a late result reaches the delegate again.
    auto clock = std::make_shared<FWTManualCaptureClock>();
    source.setClock(clock);
    source.setCapturing(true);
    source.setupCaptureTimeoutTimer();
    // The timer fires at exactly 10 seconds: 9.9 is not enough, and a further 0.1 delivers 1008.
    // Another 30 seconds bring no second report.
    clock->advanceSeconds(9.9);
    EXPECT_TRUE(delegate.captureEnds.empty());
    clock->advanceSeconds(0.1);
    ASSERT_EQ(delegate.captureEnds.size(), 1u);
    EXPECT_EQ(delegate.captureEnds.front().code(), 1008);
    clock->advanceSeconds(30);
    EXPECT_EQ(delegate.captureEnds.size(), 1u);
    // An explicit end after the time-out still reaches the delegate, giving two ends.
    source.captureDidEndWithError({});
    EXPECT_EQ(delegate.captureEnds.size(), 2u);
}

TEST(FWTCaptureSource, RunningAverages) {
    HookSource source;
    // -1 means there is no sample yet.
    EXPECT_EQ(source.averageCaptureTime(), -1.0);
    source.calculateAverageCaptureTimeWithTime(0.4);
    EXPECT_DOUBLE_EQ(source.averageCaptureTime(), 0.4);
    source.calculateAverageCaptureTimeWithTime(0.1);
    // A shorter sample is blended as 0.2 × new + 0.8 × old: 0.02 + 0.32 = 0.34.
    EXPECT_DOUBLE_EQ(source.averageCaptureTime(), 0.2 * 0.1 + 0.8 * 0.4);
    source.calculateAverageCaptureTimeWithTime(2.0); // longer replaces
    // A sample longer than the average replaces it outright.
    EXPECT_DOUBLE_EQ(source.averageCaptureTime(), 2.0);
}

TEST(FWTCaptureSource, PerDeviceSettings) {
    class Named : public HookSource {
    public:
        QString selectedDeviceName() const override { return device; }
        QString device;
    } source;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // No device: nothing loaded, nothing saved.
    source.device = QString();
    // With an empty device name, loading gives no dictionary and saving writes nothing, not even
    // under the bare "DeviceDict" key.
    source.loadDeviceSettings();
    EXPECT_FALSE(source.deviceSettingsDict().has_value());
    source.saveDeviceSettings();
    EXPECT_FALSE(defaults.objectForKey("DeviceDict").isValid());
    // An older dictionary with a display name only: selected by name, saved back by ID.
    const auto settings = source.pixelAspectRatioSettings();
    ASSERT_GE(settings.size(), 2);
    const FWTPASPSetting wanted = settings.at(1);
    source.device = "Cam/1";
    // Settings live under "DeviceDict" followed by the device name. This older dictionary names
    // its ratio setting by display name and carries an unknown "Extra" entry.
    defaults.setObject(QVariantMap{{"PixelAspectRatioSetting", wanted.name()}, {"Orientation", 2}, {"Extra", 7}},
                       "DeviceDictCam/1");
    source.loadDeviceSettings();
    ASSERT_TRUE(source.selectedPixelAspectRatioSetting().has_value());
    EXPECT_EQ(source.selectedPixelAspectRatioSetting()->settingID(), wanted.settingID());
    EXPECT_EQ(source.deviceOrientation(), 2);
    // Saving writes the setting's ID, drops the name key and keeps "Extra" untouched.
    source.saveDeviceSettings();
    const QVariantMap stored = defaults.dictionaryForKey("DeviceDictCam/1");
    EXPECT_EQ(stored.value("PixelAspectRatioSettingID"), wanted.settingID());
    EXPECT_FALSE(stored.contains("PixelAspectRatioSetting"));
    EXPECT_EQ(stored.value("Extra"), 7);
    // Removing the key keeps this device's settings out of later tests.
    defaults.removeObjectForKey("DeviceDictCam/1");
}

TEST(FWTCaptureSource, PixelAspectRatioAnnouncesOnlyChanges) {
    HookSource source;
    int posts = 0;
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTCaptureSourceDevicePASPDidChangeNotification, &source, [&](const platform::Notification&) { ++posts; });
    // Setting 1.0 posts nothing, 0.9 posts once, and repeating 0.9 posts nothing.
    source.setDevicePixelAspectRatio(1.0);
    EXPECT_EQ(posts, 0);
    source.setDevicePixelAspectRatio(0.9);
    source.setDevicePixelAspectRatio(0.9);
    EXPECT_EQ(posts, 1);
    // "Automatic" has no ratio of its own: the device's is used.
    source.selectPixelAspectRatioSettingForID(FWTPASPAutomaticID);
    // After the sync, the stored ratio is back at 1.0, replacing the 0.9 set above.
    source.syncronizePASP();
    EXPECT_DOUBLE_EQ(source.devicePixelAspectRatio(), 1.0);
}

TEST(FWTCaptureSource, PixelResolutionTextTestsOnlyTheWidth) {
    struct Sized : HookSource {
        QSizeF devicePixelResolution() const override { return size; }
        QSizeF size;
    } source;
    // A zero width gives "n/a" whatever the height is.
    source.size = {0, 480};
    EXPECT_EQ(source.pixelResolutionString(), "n/a");
    source.size = {1280.7, 720.2};
    // Both sides are cut to whole numbers rather than rounded, so 1280.7 reads 1280.
    EXPECT_EQ(source.pixelResolutionString(), "1280 x 720 pixels");
}

TEST(FWTNoneCaptureSource, PlaceholderAnswers) {
    FWTNoneCaptureSource none;
    EXPECT_EQ(none.deviceNames(), QStringList{"None"});
    EXPECT_EQ(none.selectedDeviceName(), "None");
    EXPECT_FALSE(none.canCapture());
    // The placeholder reports its preview as On while it has no texture.
    EXPECT_EQ(none.livePreviewState(), FWTLivePreviewStateOn);
    EXPECT_EQ(none.previewTexture(), nullptr);
    EXPECT_FALSE(none.hasSettingsPanel());
    EXPECT_FALSE(none.hasOptionsView());
    EXPECT_FALSE(none.icon().isNull());
}

// Renders on the CPU into ARGB, so pixels can be compared one by one.
imaging::Bitmap render(const imaging::Image& image) {
    return imaging::CpuEvaluator().render(image, imaging::PixelLayout::ARGB);
}

TEST(FWTCIImageCaptureSource, OrientationTable) {
    // A 3 × 2 picture whose pixels are all different.
    imaging::Bitmap bitmap(3, 2, imaging::PixelLayout::ARGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.setPixel(x, y, {255, uint8_t(10 * x + 100 * y), 0, 0});
    const imaging::Image picture = imaging::Image::fromBitmap(std::move(bitmap));
    const imaging::Bitmap original = render(picture);
    const struct {
        int orientation;
        int sx, sy; // where pixel (0, 0) lands
    } cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {3, 2, 1}, {7, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const imaging::Bitmap out = render(FWTCIImageCaptureSource::transformImage(picture, c.orientation));
        ASSERT_EQ(out.width(), 3);
        EXPECT_EQ(out.pixel(c.sx, c.sy), original.pixel(0, 0));
    }
    const imaging::Image twice =
        FWTCIImageCaptureSource::transformImage(FWTCIImageCaptureSource::transformImage(picture, 3), 3);
    EXPECT_TRUE(render(twice).samePixels(original));
    EXPECT_TRUE(FWTCIImageCaptureSource::transformImage({}, 1).isNull());
}

TEST(FWTCIImageCaptureSource, PreviewScaleAndCropWorkedExamples) {
    struct Adjusting : FWTCIImageStreamCaptureSource {
        // Lets each row turn the preview-scale adjustment on or off.
        bool shouldAdjustPreviewTextureScale() const override { return adjust; }
        bool adjust = true;
    };
    const struct {
        int w, h;
        unsigned Wm, Hm;
        bool adjust;
        float width, height, modifier;
    } cases[] = {
        {1280, 720, 640, 480, true, 640, 480, 0.5f},   // cropped to 4:3, the minimum width lifts m
        {1280, 720, 1920, 1080, true, 640, 360, 0.5f}, // same shape: no crop, width step 16
        {320, 240, 640, 480, false, 320, 240, 1.0f},   // a smaller source keeps its own width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        Adjusting source;
        source.adjust = c.adjust;
        const imaging::Image out =
            source.scaleAndCropImage(solidImage(c.w, c.h, 1, 2, 3), imaging::PreviewScaler::MovieShape{c.Wm, c.Hm});
        EXPECT_FLOAT_EQ(out.extent().width(), c.width);
        EXPECT_FLOAT_EQ(out.extent().height(), c.height);
        // The scaler's modifier is read while holding sourceLock.
        std::lock_guard lock(source.sourceLock());
        EXPECT_FLOAT_EQ(source.previewScaler().modifier(), c.modifier);
    }
    Adjusting source;
    const imaging::Image picture = solidImage(10, 10, 1, 2, 3);
    // Without a movie shape, or with a zero shape, the image comes back as the same recipe,
    // untouched.
    EXPECT_TRUE(source.scaleAndCropImage(picture, std::nullopt).isSameRecipe(picture));
    EXPECT_TRUE(source.scaleAndCropImage(picture, imaging::PreviewScaler::MovieShape{0, 0}).isSameRecipe(picture));
}

TEST(FWTCIImageCaptureSource, RawFrameResolutionAndCapture) {
    FWTCIImageCaptureSource source;
    source.setLivePreviewState(FWTLivePreviewStateOff);
    // With no frame yet, the source cannot capture.
    EXPECT_FALSE(source.canCapture());
    int posts = 0;
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTCaptureSourceDevicePixelResolutionDidChangeNotification, &source,
        [&](const platform::Notification&) { ++posts; });
    // The frame is offset by (5, 7). Storing it reports a 40 × 30 resolution and moves its origin
    // to zero.
    const imaging::Image frame = solidImage(40, 30, 9, 9, 9).transformed(imaging::AffineTransform::translation(5, 7));
    source.setUnprocessedCaptureFrame(frame);
    EXPECT_TRUE(source.canCapture());
    EXPECT_EQ(source.devicePixelResolution(), QSizeF(40, 30));
    EXPECT_EQ(source.unprocessedCaptureFrame().extent().x(), 0); // origin moved to zero
    source.setUnprocessedCaptureFrame(solidImage(40, 30, 1, 1, 1));
    // A second frame of the same size does not post the resolution notice again.
    EXPECT_EQ(posts, 1); // same size: no second notice
    EXPECT_DOUBLE_EQ(source.readPixelAspectRatioFromDevice(), 1.0);
    // The stream base only stores.
    FWTCIImageStreamCaptureSource stream;
    stream.setUnprocessedCaptureFrame(frame);
    // The stream base keeps a 0 × 0 resolution even with a frame stored, yet it can capture.
    // Storing a null frame clears it.
    EXPECT_EQ(stream.devicePixelResolution(), QSizeF(0, 0));
    EXPECT_TRUE(stream.canCapture());
    stream.setUnprocessedCaptureFrame({});
    EXPECT_TRUE(stream.unprocessedCaptureFrame().isNull());
}

TEST(FWTTestPatternCaptureSource, FramesFlowAndTheLatestWins) {
    FWTTestPatternCaptureSource source({64, 48, 200, "Test Picture"});
    Window window(64, 48, 12, "pattern.mov");
    Delegate delegate;
    delegate.theMovie = &window.movie;
    source.setCaptureDelegate(&delegate);
    // Selecting the device starts the live preview on a later turn, hence the wait for the On
    // state.
    source.selectDeviceWithName("Test Picture");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return source.livePreviewState() == FWTLivePreviewStateOn; }));
    ASSERT_TRUE(source.waitForFrames(20));
    // The main thread did not turn while 20 frames were made: at most one update is queued.
    const int before = source.previewTexture()->publishedUpdateCount();
    platform::testing::spinOnce();
    // The published update count may rise by at most 2 over one spin of the main loop after the 20
    // frames.
    EXPECT_LE(source.previewTexture()->publishedUpdateCount() - before, 2);
    platform::Error error;
    // The capture call succeeds at once. The delegate hears a null error on a later turn, and the
    // frame number taken is at least 19.
    ASSERT_TRUE(source.captureForObject(nullptr, &error));
    const int64_t taken = source.lastCapturedFrameNumber();
    EXPECT_FALSE(source.capturedFrame().isNull());
    platform::testing::spinUntil([&] { return !delegate.captureEnds.empty(); });
    EXPECT_TRUE(delegate.captureEnds.front().isNull());
    EXPECT_GE(taken, 19);
    // Deselecting stops the preview. After 30 ms more, the delivered frame count must not have
    // moved.
    source.deselectDeviceName("Test Picture");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return source.livePreviewState() == FWTLivePreviewStateOff; }));
    const int64_t stopped = source.deliveredFrameCount();
    platform::testing::spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(source.deliveredFrameCount(), stopped);
}

} // namespace
