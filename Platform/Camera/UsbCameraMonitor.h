#pragma once

#include "UsbCameraInfo.h"
#include "UsbContext.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

struct libusb_device;

namespace platform {

// Finds still cameras on USB (devices with a still-image interface, class 06/01/01) and,
// where libusb offers hot-plug, reports cameras that arrive and leave.
class UsbCameraMonitor {
public:
    // Called on the monitor's own thread.
    using Handler = std::function<void(const UsbCameraInfo& camera, bool arrived)>;

    explicit UsbCameraMonitor(std::shared_ptr<UsbContext> context);
    ~UsbCameraMonitor();
    UsbCameraMonitor(const UsbCameraMonitor&) = delete;
    UsbCameraMonitor& operator=(const UsbCameraMonitor&) = delete;

    // The cameras connected now.
    QList<UsbCameraInfo> cameras() const;

    // Starts reporting arrivals and departures (the cameras already connected count as
    // arrivals). False with a reason where libusb has no hot-plug support.
    bool startWatching(Handler handler, Error* error);
    void stopWatching();

    // The PTP interface of a device, none when it has no still-image interface.
    static std::optional<UsbCameraInfo> stillImageInterface(libusb_device* device);

private:
    static int hotplugCallback(struct libusb_context* context, libusb_device* device, int event, void* user);

    const std::shared_ptr<UsbContext> m_context;
    Handler m_handler;
    QList<UsbCameraInfo> m_known; // touched only on the monitor thread
    int m_callbackHandle = 0;
    bool m_watching = false;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace platform
