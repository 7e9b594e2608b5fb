// Video devices without a camera: the catalog over a fake device and sysfs tree, the
// failure table, and lavfi test devices read, decoded and converted on their own thread,
// checked against the ffmpeg program's own rendering of the same picture.
#include "VideoDevice.h"
#include "VideoDeviceCatalog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <condition_variable>
#include <mutex>

using namespace platform::capture;

namespace {

// Makes the parent folders first, so nested paths such as sys/video0/name can be written into an
// empty temporary root. A failed open ends only this helper, not the calling test, because a fatal
// gtest assertion returns from the function it is in.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A camera: /dev/videoN plus its sysfs name and index.
void addNode(const QTemporaryDir& root, int number, const QByteArray& name, int index) {
    // For number 2, name "USB Camera B" and index 0 this makes an empty dev/video2,
    // sys/video2/name holding "USB Camera B\n" and sys/video2/index holding "0\n". The trailing
    // newlines match how sysfs attribute files read.
    const QString node = QStringLiteral("video%1").arg(number);
    writeFile(root.filePath(QStringLiteral("dev/") + node), {});
    writeFile(root.filePath(QStringLiteral("sys/%1/name").arg(node)), name + "\n");
    writeFile(root.filePath(QStringLiteral("sys/%1/index").arg(node)), QByteArray::number(index) + "\n");
}

// Gathers what the device's handlers deliver from the device's thread. The one mutex guards both
// vectors, and each append wakes waitFor so the waiting test thread checks its condition again.
struct Collector {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<VideoFrame> frames;
    std::vector<VideoDeviceError> errors;

    // The handler captures this, so the collector must still exist whenever the device calls it;
    // each test stops the device before the collector goes out of scope.
    VideoDevice::FrameHandler frameHandler() {
        return [this](const VideoFrame& frame) {
            std::lock_guard lock(mutex);
            frames.push_back(frame);
            changed.notify_all();
        };
    }
    VideoDevice::FailureHandler failureHandler() {
        return [this](const VideoDeviceError& error) {
            std::lock_guard lock(mutex);
            errors.push_back(error);
            changed.notify_all();
        };
    }
    // done is evaluated with the mutex held, so it may read frames and errors directly. It is
    // checked before any waiting, and the result is false only if it still fails after 10 seconds.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }
};

} // namespace

TEST(VideoDeviceCatalog, ListsMainCaptureNodesByDesktopNameInNodeOrder) {
    QTemporaryDir root;
    addNode(root, 2, "USB Camera B", 0);
    addNode(root, 0, "Integrated Webcam", 0);
    addNode(root, 1, "Integrated Webcam", 1); // the same camera's metadata node
    writeFile(root.filePath(QStringLiteral("dev/vcs1")), {});
    VideoDeviceCatalog catalog(root.filePath(QStringLiteral("dev")), root.filePath(QStringLiteral("sys")));

    const QList<VideoDeviceInfo> devices = catalog.devices();
    // Two entries, video0 and video2: video1 is dropped for its index of 1 and vcs1 for its name.
    // video0 sorts first although it was written after video2.
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].name, QStringLiteral("Integrated Webcam"));
    EXPECT_EQ(devices[0].url, root.filePath(QStringLiteral("dev/video0")));
    EXPECT_EQ(devices[0].format, QStringLiteral("v4l2"));
    EXPECT_EQ(devices[1].name, QStringLiteral("USB Camera B"));
}

TEST(VideoDeviceCatalog, NoticesPluggingAndTestDevices) {
    QTemporaryDir root;
    // The dev folder exists, empty, before the catalog is made and a node appears in it.
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    VideoDeviceCatalog catalog(root.filePath(QStringLiteral("dev")), root.filePath(QStringLiteral("sys")));
    QSignalSpy spy(&catalog, &VideoDeviceCatalog::devicesChanged);
    EXPECT_TRUE(catalog.devices().isEmpty());

    addNode(root, 0, "Plugged Camera", 0);
    EXPECT_TRUE(spy.wait(5000)); // the folder watcher saw the new node
    ASSERT_EQ(catalog.devices().size(), 1);
    EXPECT_EQ(catalog.devices()[0].name, QStringLiteral("Plugged Camera"));

    // A test device is listed next to the real node and found by its name, without any file under
    // dev.
    catalog.addTestDevice(VideoDeviceCatalog::standardTestDevice(QStringLiteral("Test")));
    EXPECT_EQ(catalog.devices().size(), 2);
    EXPECT_TRUE(catalog.deviceWithName(QStringLiteral("Test")).has_value());
    const int before = spy.count();
    catalog.removeTestDevice(QStringLiteral("Test"));
    catalog.removeTestDevice(QStringLiteral("Test")); // already gone: no announcement
    EXPECT_EQ(spy.count(), before + 1);

    QFile::remove(root.filePath(QStringLiteral("dev/video0")));
    // rescan is called directly rather than waiting on the watcher, so the emptied list is seen at
    // once.
    catalog.rescan();
    EXPECT_TRUE(catalog.devices().isEmpty());
}

// AVERROR turns an errno value into FFmpeg's negative error code. Three codes share Vanished,
// EINVAL stands for a code without a special case and ends as Failed, and 0 means no failure.
TEST(VideoDeviceError, FailuresByErrorNumber) {
    const struct {
        int code;
        VideoDeviceFailure failure;
    } cases[] = {
        {AVERROR(EBUSY), VideoDeviceFailure::Busy},       {AVERROR(ENODEV), VideoDeviceFailure::Vanished},
        {AVERROR(ENOENT), VideoDeviceFailure::Vanished},  {AVERROR(EIO), VideoDeviceFailure::Vanished},
        {AVERROR(ENOSPC), VideoDeviceFailure::Bandwidth}, {AVERROR_DECODER_NOT_FOUND, VideoDeviceFailure::Unsupported},
        {AVERROR(EINVAL), VideoDeviceFailure::Failed},    {0, VideoDeviceFailure::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureForError(c.code), c.failure) << c.code;
    // errorForCode pairs the failure with readable text; only the text's presence is checked, not
    // its wording.
    EXPECT_FALSE(errorForCode(AVERROR(EBUSY), QStringLiteral("Opening")).message.isEmpty());
}

TEST(VideoDevice, TestDeviceDeliversThePicturesTheFfmpegProgramMakes) {
    VideoDeviceInfo info;
    info.name = QStringLiteral("Test");
    info.format = QStringLiteral("lavfi");
    // lavfi takes a filter graph as its url; testsrc2 draws a synthetic picture of 160 by 120
    // pixels at 30 frames a second.
    info.url = QStringLiteral("testsrc2=size=160x120:rate=30");
    VideoDevice device(info);
    Collector collector;
    device.start(collector.frameHandler(), collector.failureHandler());
    ASSERT_TRUE(collector.waitFor([&] { return collector.frames.size() >= 3; }));
    device.stop();
    EXPECT_TRUE(collector.errors.empty());
    EXPECT_EQ(device.pictureSize(), QSize(160, 120));
    // Frame numbers count from 0 in delivery order, so the third frame carries 2.
    EXPECT_EQ(collector.frames[0].number, 0);
    EXPECT_EQ(collector.frames[2].number, 2);

    // The ffmpeg program renders the same first picture to BGRA on its own.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), info.url, QStringLiteral("-frames:v"), QStringLiteral("1"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-")});
    ASSERT_TRUE(ffmpeg.waitForFinished(20000)) << "the ffmpeg program is needed (scripts/install-deps)";
    const QByteArray expected = ffmpeg.readAllStandardOutput();
    // Raw BGRA without row padding: 160 × 120 × 4 = 76800 bytes.
    ASSERT_EQ(expected.size(), 160 * 120 * 4);
    const imaging::Bitmap& bitmap = *collector.frames[0].bitmap;
    ASSERT_EQ(bitmap.width(), 160);
    ASSERT_EQ(bitmap.height(), 120);
    long long totalDifference = 0;
    int worst = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160 * 4; ++x) {
            // The bitmap is read row by row through scanLine, while the ffmpeg output is indexed
            // as packed rows of 640 bytes; for y = 1, x = 0 that is byte 640.
            const int d = std::abs(int(bitmap.scanLine(y)[x]) - int(uint8_t(expected[y * 160 * 4 + x])));
            totalDifference += d;
            worst = std::max(worst, d);
        }
    }
    // Converters may round chroma differently by a step; the picture must be the same.
    EXPECT_LT(double(totalDifference) / (160 * 120 * 4), 2.0);
    EXPECT_EQ(bitmap.pixel(5, 5).a, 255);
}

TEST(VideoDevice, FailuresReachTheHandlerAndAnEndedTestStreamFallsSilent) {
    struct Case {
        const char* what;
        QString url;
        int simulated;
        VideoDeviceFailure expected;
    } cases[] = {
        {"busy", QStringLiteral("testsrc2"), AVERROR(EBUSY), VideoDeviceFailure::Busy},
        {"bad graph", QStringLiteral("nosuchfilter=1"), 0, VideoDeviceFailure::Failed},
    };
    for (const Case& c : cases) {
        // The last field is an error code the device is made to report; 0 leaves the stream to
        // fail or run on its own, as with the unknown filter name.
        VideoDeviceInfo info{QStringLiteral("T"), QStringLiteral("lavfi"), c.url, {}, c.simulated};
        VideoDevice device(info);
        Collector collector;
        device.start(collector.frameHandler(), collector.failureHandler());
        ASSERT_TRUE(collector.waitFor([&] { return !collector.errors.empty(); })) << c.what;
        EXPECT_EQ(collector.errors[0].failure, c.expected) << c.what;
        device.stop();
        // Neither case yields a picture: the failure comes before any frame reaches the handler.
        EXPECT_TRUE(collector.frames.empty()) << c.what;
    }

    // Three pictures, then nothing: no error, the device stays open until stopped.
    VideoDeviceInfo info{QStringLiteral("T"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("testsrc2=size=64x48:rate=30:duration=0.1"),
                         {},
                         0};
    // At 30 frames a second a 0.1-second duration gives 0.1 × 30 = 3 frames before the stream
    // ends.
    VideoDevice device(info);
    Collector collector;
    device.start(collector.frameHandler(), collector.failureHandler());
    ASSERT_TRUE(collector.waitFor([&] { return collector.frames.size() >= 3; }));
    EXPECT_TRUE(device.isRunning());
    device.stop();
    EXPECT_TRUE(collector.errors.empty());
    EXPECT_FALSE(device.isRunning());
}
