/*
 * Drives a synthetic source from a background thread: run() draws one picture per period, stores
 * it as the current frame and feeds the preview. The main thread selects the device, switches the
 * thread on and off through the live-preview calls, and captures the stored frame. m_threadMutex
 * guards the stop flag, the frame and the frame count, and m_wake both paces the thread and wakes
 * waitForFrames. The thread starts in startLivePreviewFromPause and stops in
 * stopLivePreviewForPause, prepareCleanup or the destructor.
 */
#include "FWTTestPatternCaptureSource.h"

#include "FWTCaptureSourceError.h"
#include "FWTCaptureSourceRegistry.h"

#include "Bitmap.h"
#include "Dispatch.h"

#include <QPointer>
#include <QTimer>

FWTTestPatternCaptureSource::FWTTestPatternCaptureSource(Settings settings, QObject* parent)
    : FWTCIImageStreamCaptureSource(parent), m_settings(std::move(settings)) {
    // Starts in the off state; the frame thread runs only after live preview is switched on.
    setLivePreviewState(FWTLivePreviewStateOff);
}

FWTTestPatternCaptureSource::~FWTTestPatternCaptureSource() {
    finishLivePreviewRequests(); // a queued enable must not start the thread again
    stopThread();
}

void FWTTestPatternCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry, Settings settings) {
    registry.registerSourceClassWithName(QStringLiteral("FWTTestPatternCaptureSource"),
                                         [settings](FWTCaptureSourceDelegate*) {
                                             std::vector<std::unique_ptr<FWTCaptureSource>> sources;
                                             sources.push_back(std::make_unique<FWTTestPatternCaptureSource>(settings));
                                             return sources;
                                         });
}

imaging::Image FWTTestPatternCaptureSource::pictureForFrame(int64_t n, int width, int height) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::BGRA, imaging::Bitmap::Contents::Uninitialised);
    // Example for n = 1 at a width of 640: the colour is r 77, g 121, b 103, and the bar is 40
    // pixels wide starting at x = 40. At n = 16 the bar is back at x = 0.
    const uint8_t r = uint8_t(40 + (n * 37) % 200);
    const uint8_t g = uint8_t(30 + (n * 91) % 210);
    const uint8_t b = uint8_t(50 + (n * 53) % 190);
    const int barWidth = std::max(1, width / 16);
    const int barX = int((n * barWidth) % std::max(1, width));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool bar = x >= barX && x < barX + barWidth;
            // Bytes are written in BGRA order, blue first. Every byte is set, so the uninitialised
            // bitmap is fully covered.
            row[4 * x + 0] = bar ? 255 : b;
            row[4 * x + 1] = bar ? 255 : g;
            row[4 * x + 2] = bar ? 255 : r;
            row[4 * x + 3] = 255;
        }
    }
    return imaging::Image::fromBitmap(std::move(bitmap), {{QStringLiteral("FrameNumber"), qlonglong(n)}});
}

void FWTTestPatternCaptureSource::selectDeviceWithName(const QString& name) {
    // Names other than the configured device are ignored, without any notification.
    if (name != m_settings.deviceName)
        return;
    postSelectedDeviceWillChangeNotification();
    m_selected = true;
    previewTexture(); // made here, on the main thread, before frames arrive
    // The completion result is not looked at.
    requestEnableLivePreviewWithCompletionHandler([](int, const platform::Error&) {});
    postSelectedDeviceDidChangeNotification();
}

void FWTTestPatternCaptureSource::deselectDeviceName(const QString&) {
    if (!m_selected)
        return;
    // The name is not checked: any deselect while selected turns the preview off.
    m_selected = false;
    requestDisableLivePreviewWithCompletionHandler({});
}

bool FWTTestPatternCaptureSource::startLivePreviewFromPause(bool, platform::Error*) {
    // Starting does nothing if the thread already runs, and fromPause is not looked at, so the
    // call always reports success.
    startThread();
    setLivePreviewError({});
    setLivePreviewState(FWTLivePreviewStateOn);
    return true;
}

bool FWTTestPatternCaptureSource::stopLivePreviewForPause(bool forPause, platform::Error*) {
    stopThread();
    setLivePreviewError({});
    setLivePreviewState(forPause ? FWTLivePreviewStatePaused : FWTLivePreviewStateOff);
    return true;
}

void FWTTestPatternCaptureSource::prepareCleanup() {
    finishLivePreviewRequests();
    stopThread();
}

void FWTTestPatternCaptureSource::startThread() {
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable())
        return;
    // m_stop is cleared under the same lock that run() reads it with, before the thread exists.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void FWTTestPatternCaptureSource::stopThread() {
    // The thread is moved out and then joined after the lock is released. run() takes
    // m_threadMutex, so joining while holding it could deadlock.
    std::thread thread;
    {
        std::lock_guard lock(m_threadMutex);
        m_stop = true;
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void FWTTestPatternCaptureSource::run() {
    // The frame period is in seconds, with the rate clamped to at least 1: 30 fps gives about 33.3
    // ms, and 0.5 fps is raised to 1 fps, giving 1 s.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1.0, m_settings.framesPerSecond)));
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        int64_t n = 0;
        {
            std::lock_guard lock(m_threadMutex);
            if (m_stop)
                return;
            n = m_delivered;
        }
        // The picture is drawn outside both locks, so captures and waitForFrames are not held up
        // while it is made.
        const imaging::Image picture = pictureForFrame(n, m_settings.width, m_settings.height);
        {
            // The current frame is exchanged under the source lock, as a capture reads it.
            std::lock_guard sourceLockGuard(sourceLock());
            // The lock order is the source lock, then m_threadMutex, which is the same order
            // captureForObject takes them in.
            std::lock_guard lock(m_threadMutex);
            m_current = picture;
            ++m_delivered;
        }
        m_wake.notify_all();
        updatePreviewTextureWithImage(picture);
        // Deadlines step from the previous deadline rather than from now, so a slow frame does not
        // push later frames back. If the thread is behind, wait_until returns at once and the
        // thread catches up.
        next += period;
        std::unique_lock lock(m_threadMutex);
        // The wait ends early only for stop; the notify in stopThread ends it at once.
        m_wake.wait_until(lock, next, [this] { return m_stop; });
        if (m_stop)
            return;
    }
}

imaging::Image FWTTestPatternCaptureSource::currentFrame() const {
    std::lock_guard lock(m_threadMutex);
    return m_current;
}

int64_t FWTTestPatternCaptureSource::deliveredFrameCount() const {
    std::lock_guard lock(m_threadMutex);
    return m_delivered;
}

bool FWTTestPatternCaptureSource::waitForFrames(int64_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_threadMutex);
    // Returns false if limit passes before count frames are made. A count of 0 or less is
    // satisfied immediately.
    return m_wake.wait_for(lock, limit, [&] { return m_delivered >= count; });
}

bool FWTTestPatternCaptureSource::captureForObject(QObject*, platform::Error* error) {
    setCapturing(true);
    imaging::Image frame;
    {
        std::lock_guard lock(sourceLock());
        frame = currentFrame();
    }
    // Before the first frame there is nothing to take, so capturing is reset and error 1002 is
    // reported.
    if (frame.isNull()) {
        setCapturing(false);
        return platform::setError(error, FWTCaptureSourceError::captureErrorWithCode(1002));
    }
    // pictureForFrame always sets FrameNumber, so this holds the captured frame's n.
    m_lastCaptured = frame.properties().value(QStringLiteral("FrameNumber")).toLongLong();
    setUnprocessedCaptureFrame(frame);
    // Reported on a later turn, as a device's frame would be.
    QPointer<FWTTestPatternCaptureSource> self(this);
    // The QPointer lets the deferred report be skipped if the source is destroyed before the timer
    // fires.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->captureDidEndWithError({});
    });
    return true;
}
