// Continuous recordings written by a device's thread, checked with ffprobe: the time
// limit gives exactly that much movie, the size limit ends a playable file early, and a
// stop ends it at once.
#include "FFprobe.h"
#include "VideoDevice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace platform::capture;
using capturetest::Probe;
using capturetest::probe;

namespace {

// Holds the result of one recording. The handler may run on the device's thread, so the result is
// set under the mutex and the waiting test thread is woken; wait gives up after 20 seconds.
struct Ending {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<VideoDevice::RecordingResult> result;
    VideoDevice::RecordingHandler handler() {
        return [this](const VideoDevice::RecordingResult& r) {
            std::lock_guard lock(mutex);
            result = r;
            done.notify_all();
        };
    }
    bool wait() {
        std::unique_lock lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(20), [this] { return result.has_value(); });
    }
};

// Frames then come as fast as they are decoded, while their timing still follows the rate of 30.
VideoDeviceInfo fastDevice() {
    // Not paced: the test need not wait in real time for two seconds of pictures.
    return {QStringLiteral("T"), QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=160x120:rate=30"), {}, 0};
}

} // namespace

TEST(VideoRecorder, TheTimeLimitGivesExactlyThatMuchMovie) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recording.mov"));
    VideoDevice device(fastDevice());
    Ending ending;
    // The recording is set up before the device starts, so the first picture already goes into the
    // file; 2 seconds at 30 frames a second gives the 60 frames expected below.
    ASSERT_TRUE(device.startRecording(path, {2.0, 0}, ending.handler()));
    EXPECT_FALSE(device.startRecording(path, {2.0, 0}, {})); // one at a time
    // Empty handlers: this test watches only the recording.
    device.start({}, {});
    ASSERT_TRUE(ending.wait());
    EXPECT_EQ(ending.result->end, RecordingEnd::DurationLimit);
    EXPECT_EQ(ending.result->frames, 60);
    // By the time the handler has run, the device no longer counts as recording.
    EXPECT_FALSE(device.isRecording());
    device.stop();

    const Probe p = probe(path);
    EXPECT_EQ(p.codec, QStringLiteral("mjpeg"));
    EXPECT_EQ(p.frames, 60);
    EXPECT_NEAR(p.duration, 2.0, 1e-3);
}

TEST(VideoRecorder, TheSizeLimitEndsAPlayableFileEarly) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("capped.mov"));
    VideoDevice device(fastDevice());
    Ending ending;
    // Ten seconds would be 300 frames, so only the 60000-byte limit can end this recording, and
    // the frame count must land between 0 and 300.
    ASSERT_TRUE(device.startRecording(path, {10.0, 60000}, ending.handler()));
    device.start({}, {});
    ASSERT_TRUE(ending.wait());
    EXPECT_EQ(ending.result->end, RecordingEnd::SizeLimit);
    device.stop();
    const Probe p = probe(path);
    EXPECT_GT(p.frames, 0);
    EXPECT_LT(p.frames, 300);
    EXPECT_EQ(p.frames, ending.result->frames);
    // The pictures stay below the limit; only the index follows them.
    EXPECT_LT(QFile(path).size(), 60000 + 8192);
}

TEST(VideoRecorder, StoppingEndsTheRecordingAndTheDeviceGoesOn) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stopped.mov"));
    // The realtime filter paces the 100 frames a second to the clock, so the stop falls while
    // pictures are still coming.
    VideoDevice device(
        {QStringLiteral("T"), QStringLiteral("lavfi"), QStringLiteral("testsrc2=size=64x48:rate=100,realtime"), {}, 0});
    Ending ending;
    std::atomic<int64_t> frames{0};
    device.start([&](const VideoFrame&) { ++frames; }, {});
    // Started with no limits, the recording can end only through stopRecording.
    ASSERT_TRUE(device.startRecording(path, {}, ending.handler()));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (frames < 5 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    device.stopRecording();
    ASSERT_TRUE(ending.wait());
    EXPECT_EQ(ending.result->end, RecordingEnd::Stopped);
    const int64_t atEnd = frames;
    while (frames < atEnd + 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_GE(frames, atEnd + 3);
    device.stop();
    // The file holds exactly the frames the result reports.
    EXPECT_EQ(probe(path).frames, ending.result->frames);
}
