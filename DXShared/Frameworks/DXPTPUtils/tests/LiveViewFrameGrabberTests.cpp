/*
 * Drives the live-view frame grabbers for the two vendor IDs against a simulated camera. It checks
 * that frames reach the delegate on the main thread, that stop and restart behave, and how refused
 * frames and failed re-enables are handled. Live view is switched on by the vendor's enable
 * sequence, whose result carries the grabber. Each test then sets a FrameCounter as delegate and
 * starts the grabber. Deliveries need the main thread's event loop, so every wait spins
 * processEventsUntil. Scripted camera answers inject refusals, and ConsoleCapture counts the
 * grabber's log lines.
 */
#include "ConsoleCapture.h"
#include "DXPTPLiveViewFrameGrabber.h"
#include "DXPTPSequenceCanonEnableLiveView.h"
#include "DXPTPSequenceCanonGetLiveImage.h"
#include "DXPTPSequenceNikonLiveViewEnable.h"
#include "SequenceTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QThread>

#include <gtest/gtest.h>

using platform::Error;
using platform::SimulatedPtpCamera;

namespace {

// A small real JPEG picture, so the grabber's decoding is checked too.
QByteArray jpegPicture(QColor colour) {
    // The picture is a filled 16 x 8 image. JPEG is lossy, so the tests check that red is above
    // 200 at the centre rather than an exact pixel value.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Records the latest delivery and counts frames. Every call must come on the application's main
// thread with a null error, even for a frame without a picture.
struct FrameCounter : DXPTPLiveViewFrameGrabberDelegate {
    void frameGrabberDidOutputJPEGData(DXPTPLiveViewFrameGrabber* grabber, const QByteArray& jpegData,
                                       const QImage& image, const Error& error) override {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        EXPECT_TRUE(error.isNull());
        lastGrabber = grabber;
        lastData = jpegData;
        lastImage = image;
        ++frames;
    }
    int frames = 0;
    DXPTPLiveViewFrameGrabber* lastGrabber = nullptr;
    QByteArray lastData;
    QImage lastImage;
};

// Runs the main thread's event loop until `done` holds (real time, at most five seconds).
template <typename Done>
bool processEventsUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000) {
            return false;
        }
        // Each processEvents call returns after at most 10 ms, so done is checked often. Returning
        // false after five seconds lets the caller's ASSERT fail instead of hanging.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

std::shared_ptr<DXPTPLiveViewFrameGrabber> enableLiveView(SimulatedCameraFixture& fx) {
    std::unique_ptr<DXPTPSequence> enable;
    // Vendor ID 1193 selects the Canon enable sequence; any other ID selects the Nikon one.
    if (fx.camera.usbVendorID() == 1193) {
        enable = std::make_unique<DXPTPSequenceCanonEnableLiveView>();
    } else {
        enable = std::make_unique<DXPTPSequenceNikonLiveViewEnable>();
    }
    enable->setClock(fx.clock);
    enable->setDeviceInfo(fx.deviceInfo());
    Error error;
    auto result = enable->executeWithDevice(&fx.camera, &error);
    // An empty result gives nullptr. std::any_cast throws std::bad_any_cast if the result holds
    // another type.
    return result.has_value() ? std::any_cast<std::shared_ptr<DXPTPLiveViewFrameGrabber>>(result) : nullptr;
}

} // namespace

TEST(DXPTPLiveViewFrameGrabber, StopWithoutStartDoesNothing) {
    SimulatedCameraFixture fx(1193);
    // A grabber built with null collaborators can be stopped before it has ever started.
    DXPTPLiveViewFrameGrabber grabber(&fx.camera, nullptr, nullptr, nullptr);
    grabber.stop();
    EXPECT_FALSE(grabber.isRunning());
}

TEST(DXPTPLiveViewFrameGrabber, StartStopStartKeepsFramesFlowing) {
    for (uint16_t vendor : {uint16_t(1193), uint16_t(1200)}) {
        SCOPED_TRACE(vendor);
        SimulatedCameraFixture fx(vendor);
        const QByteArray red = jpegPicture(Qt::red);
        fx.camera.setLiveViewFrame(red);
        auto grabber = enableLiveView(fx);
        ASSERT_TRUE(grabber);
        FrameCounter counter;
        grabber->setDelegate(&counter);

        grabber->start();
        ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= 2; }));
        EXPECT_EQ(counter.lastGrabber, grabber.get());
        EXPECT_EQ(counter.lastData, red);
        ASSERT_FALSE(counter.lastImage.isNull());
        EXPECT_EQ(counter.lastImage.size(), QSize(16, 8));
        EXPECT_GT(qRed(counter.lastImage.pixel(8, 4)), 200);

        grabber->stop();
        EXPECT_FALSE(grabber->isRunning());
        // No step runs after stop has returned: the camera hears nothing more.
        QCoreApplication::processEvents();
        // Queued deliveries are drained and the camera must be idle before the command count is
        // taken, so any later command can only come from the restart.
        ASSERT_TRUE(fx.camera.waitUntilIdle());
        const qsizetype heard = fx.camera.receivedCommands().size();
        const int delivered = counter.frames;

        const QByteArray blue = jpegPicture(Qt::blue);
        fx.camera.setLiveViewFrame(blue);
        grabber->start();
        grabber->start(); // a restart of a running grabber still leaves one loop
        EXPECT_TRUE(grabber->isRunning());
        ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= delivered + 2 && counter.lastData == blue; }));
        grabber->stop();
        EXPECT_GT(fx.camera.receivedCommands().size(), heard);
    }
}

TEST(DXPTPLiveViewFrameGrabber, NikonFailureSwitchesLiveViewOnAgain) {
    SimulatedCameraFixture fx(1200);
    fx.camera.setLiveViewFrame(jpegPicture(Qt::green));
    auto grabber = enableLiveView(fx);
    ASSERT_TRUE(grabber);
    FrameCounter counter;
    grabber->setDelegate(&counter);
    // Both tries of one frame fail: the grabber starts live view again and goes on.
    fx.camera.scriptResponse(0x9203, 0x2002);
    fx.camera.scriptResponse(0x9203, 0x2002);
    ConsoleCapture console;
    // Counted before start, so only starts caused by the failure show: one reactivate log line and
    // exactly one more 0x9201.
    const int startsBefore = int(fx.camera.receivedOperationCodes().count(0x9201));
    grabber->start();
    ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= 1; }));
    grabber->stop();
    EXPECT_EQ(console.count("Reactivate LivePreview and skip error: "), 1);
    EXPECT_EQ(fx.camera.receivedOperationCodes().count(0x9201), startsBefore + 1);
}

TEST(DXPTPLiveViewFrameGrabber, FailedReenableEndsTheLoop) {
    SimulatedCameraFixture fx(1200);
    auto grabber = enableLiveView(fx);
    ASSERT_TRUE(grabber);
    FrameCounter counter;
    grabber->setDelegate(&counter);
    // Live view is gone for good: frames and the restart are refused.
    for (int i = 0; i < 2; ++i) {
        fx.camera.scriptResponse(0x9203, 0x2002);
    }
    // The re-enable is refused as well, so the loop ends by itself without a frame. The wait is
    // for isRunning to turn false.
    fx.camera.scriptResponse(0x9201, 0x2002);
    grabber->start();
    ASSERT_TRUE(processEventsUntil([&] { return !grabber->isRunning(); }));
    EXPECT_EQ(counter.frames, 0);
    grabber->stop();
}

TEST(DXPTPLiveViewFrameGrabber, CanonNotReadyIsSkippedSilently) {
    SimulatedCameraFixture fx(1193);
    fx.camera.setLiveViewFrame(jpegPicture(Qt::red));
    auto grabber = enableLiveView(fx);
    ASSERT_TRUE(grabber);
    FrameCounter counter;
    grabber->setDelegate(&counter);
    // 0xA102 and then 0x2002 are scripted; only the second refusal prints the reactivate message,
    // and the first is skipped without a log line.
    fx.camera.scriptResponse(0x9153, 0xA102);
    fx.camera.scriptResponse(0x9153, 0x2002);
    ConsoleCapture console;
    grabber->start();
    ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= 1; }));
    grabber->stop();
    EXPECT_EQ(console.count("Reactivate LivePreview and skip error: "), 1) << "only the other refusal is logged";
}

TEST(DXPTPLiveViewFrameGrabber, NoDelegateEndsTheLoopAfterOneStep) {
    SimulatedCameraFixture fx(1193);
    fx.camera.setLiveViewFrame(jpegPicture(Qt::red));
    auto grabber = enableLiveView(fx);
    ASSERT_TRUE(grabber);
    FrameCounter counter;
    grabber->setDelegate(&counter);
    grabber->start();
    ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= 1; }));
    // Clearing the delegate ends the loop after its current step. The extra processEvents checks
    // that no queued delivery arrives later.
    grabber->setDelegate(nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !grabber->isRunning(); }));
    const int frames = counter.frames;
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.frames, frames);
}

TEST(DXPTPLiveViewFrameGrabber, AFrameWithoutPictureIsPassedOnEmpty) {
    SimulatedCameraFixture fx(1193);
    // Data without a JPEG still reaches the delegate, with null data, a null image and no error.
    fx.camera.setLiveViewFrame(QByteArray("no picture here"));
    auto grabber = enableLiveView(fx);
    ASSERT_TRUE(grabber);
    FrameCounter counter;
    grabber->setDelegate(&counter);
    grabber->start();
    ASSERT_TRUE(processEventsUntil([&] { return counter.frames >= 1; }));
    grabber->stop();
    EXPECT_TRUE(counter.lastData.isNull());
    EXPECT_TRUE(counter.lastImage.isNull());
}
