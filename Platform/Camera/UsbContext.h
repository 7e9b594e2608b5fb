#pragma once

#include "Error.h"

#include <memory>

struct libusb_context;

namespace platform {

// One libusb session. Transports and the camera monitor share it; it ends with the last of
// them. Synchronous transfers handle their own events; hot-plug notices need the monitor's
// event thread.
class UsbContext {
public:
    // None (with the reason) when libusb cannot start, for example without /dev/bus/usb.
    static std::shared_ptr<UsbContext> create(Error* error);
    ~UsbContext();
    UsbContext(const UsbContext&) = delete;
    UsbContext& operator=(const UsbContext&) = delete;

    libusb_context* context() const { return m_context; }

    // The error of a failed libusb call, in the camera domain, with a text a user can act on.
    static Error errorFromLibusb(int code, const QString& what);

private:
    explicit UsbContext(libusb_context* context) : m_context(context) {}
    libusb_context* m_context;
};

inline const QString UsbCameraErrorDomain = QStringLiteral("PlatformCameraUSB");

} // namespace platform
