#pragma once
// The screen grabber of a Wayland session: the desktop portal shares one monitor (the
// user's one-time choice) as a PipeWire stream, and each grab crops the rectangle out of
// that monitor's latest picture.
#include "PortalScreenCast.h"
#include "ScreenGrabber.h"

#include <cstdint>

namespace platform::capture {

enum class MonitorPixelFormat { BGRx, BGRA, RGBx, RGBA };

// One picture of the shared monitor, as the stream delivered it.
struct MonitorFrame {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    MonitorPixelFormat format = MonitorPixelFormat::BGRx;
};

// The rectangle (desktop pixels) out of a picture of the monitor at `monitor` on the
// desktop, as opaque BGRA; clipped to the monitor. A picture whose size differs from the
// monitor's (a scaled desktop) is sampled so that the result keeps the rectangle's size.
// A null bitmap and the reason when the rectangle misses the monitor or the picture is empty.
imaging::Bitmap cropMonitorFrame(const MonitorFrame& frame, const QRect& monitor, const QRect& rectangle,
                                 QString* error);

// Where the pictures come from: the PipeWire stream, or a test's own.
class MonitorFrameSource {
public:
    virtual ~MonitorFrameSource();
    // Calls `reader` with the latest picture; false and the reason when there is none yet
    // or the stream failed.
    virtual bool readLatest(const std::function<void(const MonitorFrame&)>& reader, QString* error) = 0;
};

// The portal's PipeWire stream of one node, on PipeWire's own thread.
std::unique_ptr<MonitorFrameSource> openPipeWireStream(const PortalStream& stream, QString* error);

class PortalScreenGrabber : public ScreenGrabber {
public:
    PortalScreenGrabber(std::unique_ptr<PortalScreenCast> session, QRect monitor,
                        std::unique_ptr<MonitorFrameSource> frames);
    ~PortalScreenGrabber() override;

    imaging::Bitmap grab(const QRect& rectangle, QString* error) override;
    QRect desktopBounds() const override { return m_monitor; }
    // PipeWire hands the pictures over in shared memory.
    bool usesSharedMemory() const override { return true; }

private:
    std::unique_ptr<PortalScreenCast> m_session;
    QRect m_monitor;
    std::unique_ptr<MonitorFrameSource> m_frames;
};

// Asks the portal on the session bus (the user answers once) and opens the stream.
std::unique_ptr<ScreenGrabber> createPortalScreenGrabber(QString* error);

} // namespace platform::capture
