/*
 * Runs a live-view loop on its own thread and hands frames to the main thread. start() bumps a
 * generation and launches runLoop(), which alternates one frame step with a 40 ms wait that stop()
 * can cut short. Each step runs the grabbing sequence while holding m_lockCondition, so stop() can
 * wait for the step to finish. Frames pass through a shared Delivery block that the main thread
 * drains, so the grabber may be destroyed while a delivery is still queued.
 */
#include "DXPTPLiveViewFrameGrabber.h"

#include "DXGeneralMotionJPEGFrame.h"
#include "DXPTPConsole.h"
#include "DXPTPSequence.h"
#include "Dispatch.h"
#include "PtpTransport.h"

#include <chrono>

namespace {

constexpr uint16_t kCanonVendorID = 1193;
constexpr qint64 kCanonDeviceBusy = 0xA102;

// The PTP response code behind a sequence error, 0 when there is none.
qint64 underlyingCode(const platform::Error& error) {
    // Returns 0 when the error has no underlying error or when it does not hold a platform::Error.
    const QVariant underlying = error.userInfo().value(platform::UnderlyingErrorKey);
    return underlying.canConvert<platform::Error>() ? underlying.value<platform::Error>().code() : 0;
}

} // namespace

DXPTPLiveViewFrameGrabber::DXPTPLiveViewFrameGrabber(platform::PtpTransport* device,
                                                     std::shared_ptr<DXPTPDeviceInfo> deviceInfo,
                                                     std::shared_ptr<DXPTPSequence> grabbingSequence,
                                                     std::shared_ptr<DXPTPSequence> livePreviewSequence)
    : m_device(device), m_deviceInfo(std::move(deviceInfo)), m_sequenceGetImage(std::move(grabbingSequence)),
      m_sequenceLivePreview(std::move(livePreviewSequence)), m_delivery(std::make_shared<Delivery>()) {
    m_delivery->grabber = this;
}

DXPTPLiveViewFrameGrabber::~DXPTPLiveViewFrameGrabber() {
    {
        // Cleared first, under the delivery mutex, so a delivery already queued on the main thread
        // finds no target and drops its frame.
        std::lock_guard guard(m_delivery->mutex);
        m_delivery->delegate = nullptr;
        m_delivery->grabber = nullptr;
    }
    stop();
    if (m_thread.joinable()) {
        m_thread.join(); // a loop that ended by itself
    }
}

DXPTPLiveViewFrameGrabberDelegate* DXPTPLiveViewFrameGrabber::delegate() const {
    std::lock_guard guard(m_delivery->mutex);
    return m_delivery->delegate;
}

void DXPTPLiveViewFrameGrabber::setDelegate(DXPTPLiveViewFrameGrabberDelegate* delegate) {
    std::lock_guard guard(m_delivery->mutex);
    m_delivery->delegate = delegate;
}

void DXPTPLiveViewFrameGrabber::start() {
    stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The new generation tells an earlier loop that is still checking that it is stale, so it
    // ends.
    uint64_t generation = 0;
    {
        std::lock_guard guard(m_loopMutex);
        m_cancel = false;
        generation = ++m_generation;
    }
    m_thread = std::thread([this, generation] { runLoop(generation); });
}

void DXPTPLiveViewFrameGrabber::stop() {
    {
        std::lock_guard guard(m_loopMutex);
        if (!m_thread.joinable()) {
            return;
        }
        m_cancel = true;
    }
    m_loopWake.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id()) {
        return; // asked from inside the loop: it ends after this step
    }
    // The sequences are kept for a later start, so they are not cancelled: wait for the step
    // in progress, then for the loop thread, which sees the flag at once.
    std::lock_guard step(m_lockCondition);
    m_thread.join();
}

bool DXPTPLiveViewFrameGrabber::isRunning() const {
    std::lock_guard guard(m_loopMutex);
    // m_cancel starts true, so this returns false before the first start().
    return !m_cancel;
}

bool DXPTPLiveViewFrameGrabber::loopShouldEnd(uint64_t generation) const {
    std::lock_guard guard(m_loopMutex);
    return m_cancel || generation != m_generation;
}

void DXPTPLiveViewFrameGrabber::endLoop() {
    std::lock_guard guard(m_loopMutex);
    m_cancel = true;
}

void DXPTPLiveViewFrameGrabber::runLoop(uint64_t generation) {
    // Converts 0.04 s to the clock's own units. The wait comes after each step, so one pass takes
    // a step plus up to 40 ms.
    const auto pause =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFramePause));
    while (!loopShouldEnd(generation)) {
        processNextFrame();
        std::unique_lock lock(m_loopMutex);
        m_loopWake.wait_for(lock, pause, [&] { return m_cancel || generation != m_generation; });
    }
}

void DXPTPLiveViewFrameGrabber::processNextFrame() {
    platform::PtpTransport* const device = m_device;
    // The delegate is read once, before the step. A null delegate ends the loop once the step is
    // done.
    DXPTPLiveViewFrameGrabberDelegate* const target = delegate();
    bool failed = false;
    {
        std::lock_guard step(m_lockCondition);
        platform::Error error;
        DXPTPSequence::Result result =
            m_sequenceGetImage ? m_sequenceGetImage->executeWithDevice(device, &error) : DXPTPSequence::Result();
        if (!error.isNull()) {
            platform::Error reenableError;
            if (m_sequenceLivePreview) {
                // Without a live-preview sequence, reenableError stays null and the failed frame
                // is simply skipped.
                m_sequenceLivePreview->executeWithDevice(device, &reenableError);
            }
            if (reenableError.isNull()) {
                // A Canon device-busy answer is skipped without a console line; any other error is
                // logged.
                const bool canonBusy =
                    device && device->usbVendorID() == kCanonVendorID && underlyingCode(error) == kCanonDeviceBusy;
                if (!canonBusy) {
                    DXPTPConsoleLog(
                        QStringLiteral("Reactivate LivePreview and skip error: %1").arg(error.localizedDescription()));
                }
                error = platform::Error();
                // No frame goes out in this step.
            } else {
                failed = true;
            }
        } else {
            std::shared_ptr<DXGeneralMotionJPEGFrame> frame;
            // Only a result holding a DXGeneralMotionJPEGFrame yields data. Any other result
            // delivers empty data and an empty image.
            if (const auto* held = std::any_cast<std::shared_ptr<DXGeneralMotionJPEGFrame>>(&result)) {
                frame = *held;
            }
            const QByteArray jpegData = frame ? frame->frameJPEGData() : QByteArray();
            // If the bytes do not decode as JPEG, the data still goes out, with a null image.
            const QImage image = jpegData.isEmpty() ? QImage() : QImage::fromData(jpegData, "JPEG");
            deliver(jpegData, image);
        }
    }
    if (failed || !target) {
        endLoop();
    }
}

void DXPTPLiveViewFrameGrabber::deliver(const QByteArray& jpegData, const QImage& image) {
    // The copy keeps Delivery alive inside the queued lambda even if the grabber is destroyed
    // first.
    std::shared_ptr<Delivery> delivery = m_delivery;
    {
        std::lock_guard guard(delivery->mutex);
        delivery->jpegData = jpegData;
        delivery->image = image;
        delivery->pending = true;
        // If frames A and B arrive before the main thread runs, only one call is queued, and it
        // delivers B.
        if (delivery->queued) {
            return; // the queued delivery takes the newest frame
        }
        delivery->queued = true;
    }
    platform::dispatchMain([delivery] {
        DXPTPLiveViewFrameGrabberDelegate* target = nullptr;
        DXPTPLiveViewFrameGrabber* grabber = nullptr;
        QByteArray data;
        QImage picture;
        {
            std::lock_guard guard(delivery->mutex);
            // Cleared first, so a frame that arrives while this call runs queues a new call.
            delivery->queued = false;
            if (!delivery->pending) {
                return;
            }
            delivery->pending = false;
            target = delivery->delegate;
            grabber = delivery->grabber;
            data = std::move(delivery->jpegData);
            picture = std::move(delivery->image);
        }
        // The delegate is called after the mutex is released, so it may call delegate() or
        // setDelegate() without blocking on the same mutex.
        if (target && grabber) {
            target->frameGrabberDidOutputJPEGData(grabber, data, picture, platform::Error());
        }
    });
}
