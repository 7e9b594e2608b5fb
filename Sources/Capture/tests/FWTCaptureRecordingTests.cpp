// Continuous recordings handed back as movie files: inserted frame by frame at the movie's
// rate, and a recording that cannot be read ends the session with an error instead of a
// silent success. The controller's clean-up stops frame threads before it takes their lock.
#include "FWTCaptureTestSupport.h"

#include "NotificationCenter.h"

#include <QProcess>

#include <future>
#include <thread>

namespace {

using namespace capturetest;

// A scripted source that records: the recording "ends" on the next turn with the file the
// test names.
class RecordingSource : public ScriptedSource {
public:
    // Returning true lets the fixture switch the controller into live-recording mode; SetUp
    // asserts this.
    bool canLiveRecording() const override { return true; }
    // Keeps the limit for the test and marks itself as recording. On the next event-loop turn it
    // clears the mark and hands the named file to its capture delegate. Returning true tells the
    // controller that the recording started.
    bool recordForObject(QObject*, double limit, platform::Error*) override {
        timeLimit = limit;
        setIsLiveRecording(true);
        // With this as the context object, the queued call is dropped if the source is destroyed
        // before the turn comes.
        QTimer::singleShot(0, this, [this] {
            setIsLiveRecording(false);
            // The delegate may be gone if the controller cleaned up before the turn came.
            if (captureDelegate())
                captureDelegate()->recordingToURL(QUrl::fromLocalFile(file), {});
        });
        return true;
    }
    QString file;
    double timeLimit = 0;
};

struct RecordingFixture : ::testing::Test {
    void SetUp() override {
        platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        // A 64 by 48 movie at 12 frames per second, saved as recording.mov.
        window = std::make_unique<Window>(64, 48, 12, "recording.mov");
        // The source leaves the factory inside the returned list; recorder keeps only a raw
        // pointer to it.
        window->sources.registry.registerSourceClassWithName("RecordingSource", [this](FWTCaptureSourceDelegate*) {
            std::vector<std::unique_ptr<FWTCaptureSource>> list;
            auto source = std::make_unique<RecordingSource>();
            recorder = source.get();
            list.push_back(std::move(source));
            return list;
        });
        // A controller made after the registration knows the recording source.
        window->controller =
            std::make_unique<FWTCaptureSourceController>(&window->host, &window->sources.registry, window->clock);
        // The device is chosen with the recorder itself as the source.
        window->controller->selectDeviceWithName("Camera A", recorder);
        // The two-second limit shows up again as the recorder's timeLimit in the test.
        window->controller->setMaxRecordingTime(2.0);
        // In live-recording mode the capture button starts a recording instead of a single shot.
        window->controller->setIsLiveRecordingMode(true);
        ASSERT_TRUE(window->controller->isLiveRecordingMode());
    }
    void TearDown() override {
        // The window and its controller go first; the default is removed after them.
        window.reset();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }
    ServiceRecorder services;
    std::unique_ptr<Window> window;
    RecordingSource* recorder = nullptr;
};

TEST_F(RecordingFixture, TwoSecondsAtTwelveFramesPerSecondAreTwentyFourFrames) {
    const QString ffmpeg = platform::testing::findTool("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is installed by scripts/install-deps";
    recorder->file = artifacts() + "/recording-2s.mov";
    QProcess make;
    // Two seconds of generated MJPEG video at 25 per second, i.e. 50 frames in the file. The
    // expected 24 is 2 s × 12, the movie's rate, not the file's.
    make.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=2", "-c:v",
                        "mjpeg", "-q:v", "3", recorder->file});
    // Waits at most 60 seconds for ffmpeg to finish.
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    int edits = 0;
    // Counts "Capture Track edited" announcements for the check at the end.
    auto watch = platform::NotificationCenter::defaultCenter().addObserverForName(
        QStringLiteral("Capture Track edited"), nullptr, [&](const platform::Notification&) { ++edits; });
    window->controller->captureButtonPressed(nullptr); // live-recording mode: a recording
    EXPECT_DOUBLE_EQ(recorder->timeLimit, 2.0);
    // settle runs the event loop, so the recorder's queued hand-back fires before the checks.
    Window::settle();
    EXPECT_FALSE(window->controller->isCaptureSessionRunning());
    EXPECT_TRUE(services.errors.empty());
    EXPECT_EQ(window->movie.frameCount(), 24u);
    EXPECT_EQ(edits, 1); // one announcement for the whole recording
}

TEST_F(RecordingFixture, ARecordingThatCannotBeReadIsAFailure) {
    recorder->file = artifacts() + "/not-a-movie.mov";
    // A file whose contents are not a movie at all.
    QFile junk(recorder->file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a movie");
    junk.close();
    window->controller->captureButtonPressed(nullptr);
    Window::settle();
    EXPECT_FALSE(window->controller->isCaptureSessionRunning());
    ASSERT_EQ(services.errors.size(), 1u);
    // The failure reaches the error service once, with code 8010 and the reader's own error under
    // the underlying-error key.
    EXPECT_EQ(services.errors.front().code(), 8010);
    EXPECT_TRUE(services.errors.front().userInfo().contains(platform::UnderlyingErrorKey));
    // Nothing from the unreadable file goes into the movie.
    EXPECT_EQ(window->movie.frameCount(), 0u);
}

// A source whose frame thread takes the source lock for every frame and whose stop joins it.
class LockingThreadSource : public ScriptedSource {
public:
    LockingThreadSource() {
        // The frame thread starts in the constructor and takes sourceLock once per frame, yielding
        // between frames so it keeps contending for the lock.
        thread = std::thread([this] {
            while (!stop.load()) {
                std::lock_guard lock(sourceLock());
                ++frames;
                std::this_thread::yield();
            }
        });
    }
    // The destructor stops and joins the thread too, so it never outlives the source; joinable
    // skips a thread that is already joined.
    ~LockingThreadSource() override { prepareCleanup(); }
    // Sets the flag, then joins. Called while the caller held sourceLock, the join would wait on a
    // thread that itself waits for that lock; the test below checks that clean-up does not do
    // that.
    void prepareCleanup() override {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    std::thread thread;
};

TEST(FWTCaptureSourceControllerCleanup, StopsFrameThreadsBeforeTakingTheirLock) {
    FWTCaptureSourceRegistry registry;
    LockingThreadSource* made = nullptr;
    registry.registerSourceClassWithName("LockingThreadSource", [&](FWTCaptureSourceDelegate*) {
        std::vector<std::unique_ptr<FWTCaptureSource>> list;
        auto source = std::make_unique<LockingThreadSource>();
        made = source.get();
        list.push_back(std::move(source));
        return list;
    });
    FakeHost host;
    // Building the controller makes the source through the registry, so made is set by the next
    // line.
    FWTCaptureSourceController controller(&host, &registry);
    ASSERT_NE(made, nullptr);
    // Waits for ten frames so the thread is really running and taking the lock.
    while (made->frames.load() < 10)
        std::this_thread::yield();
    // Clean-up runs on another thread, so a deadlock shows as a ten-second timeout instead of a
    // hung main thread.
    auto done = std::async(std::launch::async, [&] { controller.cleanup(); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "clean-up deadlocked";
    EXPECT_TRUE(made->stop.load());
    // After clean-up the source no longer has a capture delegate.
    EXPECT_EQ(made->captureDelegate(), nullptr);
}

} // namespace
