/*
 * Owns one libusb session and turns libusb error codes into camera errors. The session is started
 * once through create and ended by the destructor when the last shared owner lets go. Transports
 * and the monitor call errorFromLibusb on every failed call, so users get one consistent text.
 */
#include "UsbContext.h"

#include <libusb.h>

namespace platform {

// libusb_init fills the context only on success, so the object is built only then; on failure the
// caller gets a null pointer and the error.
std::shared_ptr<UsbContext> UsbContext::create(Error* error) {
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != LIBUSB_SUCCESS) {
        setError(error, errorFromLibusb(result, QStringLiteral("Starting USB access")));
        return nullptr;
    }
    return std::shared_ptr<UsbContext>(new UsbContext(context));
}

// Runs when the last shared_ptr owner is gone, so no transport or monitor can still be using the
// session.
UsbContext::~UsbContext() { libusb_exit(m_context); }

// Four common codes get advice a user can act on; any other code falls back to libusb's own
// message. The libusb code is kept as the Error code, so callers can still test it, as the
// transport does with LIBUSB_ERROR_NO_DEVICE.
Error UsbContext::errorFromLibusb(int code, const QString& what) {
    QString text;
    switch (code) {
    case LIBUSB_ERROR_BUSY:
        text = QStringLiteral("%1 failed: the camera is in use by another program. Quit the program that holds it "
                              "(a photo importer or file manager that mounted the camera) and try again.")
                   .arg(what);
        break;
    case LIBUSB_ERROR_ACCESS:
        text = QStringLiteral("%1 failed: no permission to use the camera. Install the udev rules that come with "
                              "Framewright, then unplug and plug in the camera.")
                   .arg(what);
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        text = QStringLiteral("%1 failed: the camera was disconnected.").arg(what);
        break;
    case LIBUSB_ERROR_TIMEOUT:
        text = QStringLiteral("%1 failed: the camera did not answer in time.").arg(what);
        break;
    default:
        text = QStringLiteral("%1 failed: %2.").arg(what, QString::fromUtf8(libusb_strerror(code)));
        break;
    }
    Error error = Error::withDescription(UsbCameraErrorDomain, code, text);
    return error;
}

} // namespace platform
