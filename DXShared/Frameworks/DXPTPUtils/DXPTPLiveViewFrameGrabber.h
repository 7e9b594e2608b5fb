#pragma once

#include "Error.h"

#include <QByteArray>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class DXPTPDeviceInfo;
class DXPTPLiveViewFrameGrabber;
class DXPTPSequence;
namespace platform {
class PtpTransport;
}

// Receives live-view frames, always on the main thread.
class DXPTPLiveViewFrameGrabberDelegate {
public:
    virtual ~DXPTPLiveViewFrameGrabberDelegate() = default;
    // `jpegData` and `image` are empty when the camera's frame held no JPEG picture. The
    // error is always null: failed frames are skipped or end the loop, never reported here.
    virtual void frameGrabberDidOutputJPEGData(DXPTPLiveViewFrameGrabber* grabber, const QByteArray& jpegData,
                                               const QImage& image, const platform::Error& error) = 0;
};

// Fetches live-view frames one after the other on a thread of its own: it runs the grabbing
// sequence (a vendor live-image sequence), decodes the JPEG picture of each answer and hands
// data and picture to its delegate on the main thread. A failed frame runs the live-preview
// sequence to switch live view on again; when that fails too, or when there is no delegate,
// the loop ends by itself.
//
// Frames reach the main thread "latest frame wins": one pending frame and one pending
// delivery, so a busy main thread skips frames instead of queueing them.
class DXPTPLiveViewFrameGrabber {
public:
    // Seconds between two frame steps; caps the loop at 25 steps per second.
    static constexpr double kFramePause = 0.04;

    // `device` must outlive the grabber; `livePreviewSequence` may be empty. Not started.
    DXPTPLiveViewFrameGrabber(platform::PtpTransport* device, std::shared_ptr<DXPTPDeviceInfo> deviceInfo,
                              std::shared_ptr<DXPTPSequence> grabbingSequence,
                              std::shared_ptr<DXPTPSequence> livePreviewSequence);
    virtual ~DXPTPLiveViewFrameGrabber();
    DXPTPLiveViewFrameGrabber(const DXPTPLiveViewFrameGrabber&) = delete;
    DXPTPLiveViewFrameGrabber& operator=(const DXPTPLiveViewFrameGrabber&) = delete;

    // Ends a running loop, then starts a new one. Returns at once.
    void start();
    // Ends the loop: returns once a frame step in progress has finished and the loop thread
    // has ended. Does nothing when no loop runs.
    void stop();
    // Whether a loop runs (false once it ended by itself).
    bool isRunning() const;

    // One frame step; the loop calls it.
    void processNextFrame();

    DXPTPLiveViewFrameGrabberDelegate* delegate() const;
    // Not owned. Clearing it ends the loop after the next step.
    void setDelegate(DXPTPLiveViewFrameGrabberDelegate* delegate);

    platform::PtpTransport* device() const { return m_device; }
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    const std::shared_ptr<DXPTPSequence>& sequenceGetImage() const { return m_sequenceGetImage; }
    const std::shared_ptr<DXPTPSequence>& sequenceLivePreview() const { return m_sequenceLivePreview; }

private:
    // What the main-thread delivery needs; outlives the grabber while a delivery is queued.
    struct Delivery {
        std::mutex mutex;
        DXPTPLiveViewFrameGrabber* grabber = nullptr;
        DXPTPLiveViewFrameGrabberDelegate* delegate = nullptr;
        bool queued = false;
        bool pending = false;
        QByteArray jpegData;
        QImage image;
    };

    void runLoop(uint64_t generation);
    void deliver(const QByteArray& jpegData, const QImage& image);
    bool loopShouldEnd(uint64_t generation) const;
    void endLoop();

    platform::PtpTransport* const m_device;
    const std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
    const std::shared_ptr<DXPTPSequence> m_sequenceGetImage;
    const std::shared_ptr<DXPTPSequence> m_sequenceLivePreview;
    const std::shared_ptr<Delivery> m_delivery;

    // Held during each frame step and by stop(), so a step is never cut in half.
    std::mutex m_lockCondition;

    mutable std::mutex m_loopMutex;
    std::condition_variable m_loopWake;
    bool m_cancel = true;
    uint64_t m_generation = 0;
    std::thread m_thread;
};

// The grabber the Nikon live-view sequence makes; it behaves as its base class.
class DXPTPNikonLiveViewFrameGrabber : public DXPTPLiveViewFrameGrabber {
public:
    using DXPTPLiveViewFrameGrabber::DXPTPLiveViewFrameGrabber;
};
