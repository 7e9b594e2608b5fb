/*
 * Finds USB devices that expose a PTP still-image interface, either in a one-off scan or by
 * watching libusb hotplug arrivals and departures. stillImageInterface reads one device's
 * descriptors and returns the first class 06/01/01 setting that has both bulk endpoints; cameras()
 * and the hotplug callback both rely on it. startWatching registers the callback and starts a
 * thread that pumps libusb events, and the callback records reported cameras in m_known so that a
 * later departure can be matched to them. stopWatching ends that thread, and the destructor calls
 * it.
 */
#include "UsbCameraMonitor.h"

#include <libusb.h>

namespace platform {

namespace {
constexpr uint8_t kStillImageClass = 0x06;
constexpr uint8_t kStillImageSubclass = 0x01;
constexpr uint8_t kPtpProtocol = 0x01;
} // namespace

UsbCameraMonitor::UsbCameraMonitor(std::shared_ptr<UsbContext> context) : m_context(std::move(context)) {}

UsbCameraMonitor::~UsbCameraMonitor() { stopWatching(); }

std::optional<UsbCameraInfo> UsbCameraMonitor::stillImageInterface(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS) {
        return std::nullopt;
    }
    libusb_config_descriptor* config = nullptr;
    // Falls back to the first configuration's descriptor when the active one cannot be read.
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS
        && libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS) {
        return std::nullopt;
    }
    std::optional<UsbCameraInfo> found;
    // Both loops stop at the first setting that qualifies; a setting with the right class but
    // without both bulk endpoints is passed over and the search goes on.
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting && !found; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (setting.bInterfaceClass != kStillImageClass || setting.bInterfaceSubClass != kStillImageSubclass
                || setting.bInterfaceProtocol != kPtpProtocol) {
                continue;
            }
            UsbCameraInfo camera;
            camera.busNumber = libusb_get_bus_number(device);
            camera.deviceAddress = libusb_get_device_address(device);
            camera.vendorID = descriptor.idVendor;
            camera.productID = descriptor.idProduct;
            camera.interfaceNumber = setting.bInterfaceNumber;
            camera.alternateSetting = setting.bAlternateSetting;
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                // The low attribute bits give the transfer type and the top address bit gives the
                // direction; the packet size is taken only from the bulk-in endpoint.
                const int kind = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                if (kind == LIBUSB_TRANSFER_TYPE_BULK && in) {
                    camera.bulkIn = endpoint.bEndpointAddress;
                    camera.bulkMaxPacketSize = endpoint.wMaxPacketSize;
                } else if (kind == LIBUSB_TRANSFER_TYPE_BULK) {
                    camera.bulkOut = endpoint.bEndpointAddress;
                } else if (kind == LIBUSB_TRANSFER_TYPE_INTERRUPT && in) {
                    camera.interruptIn = endpoint.bEndpointAddress;
                }
            }
            if (camera.bulkIn != 0 && camera.bulkOut != 0) {
                found = camera;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return found;
}

QList<UsbCameraInfo> UsbCameraMonitor::cameras() const {
    QList<UsbCameraInfo> found;
    libusb_device** list = nullptr;
    // A negative count is a libusb error: the loop then runs zero times, nothing is freed and the
    // result is empty.
    const ssize_t count = libusb_get_device_list(m_context->context(), &list);
    for (ssize_t i = 0; i < count; ++i) {
        if (auto camera = stillImageInterface(list[i])) {
            found.append(*camera);
        }
    }
    if (count >= 0) {
        // The second argument drops the list's reference on each device.
        libusb_free_device_list(list, 1);
    }
    return found;
}

int UsbCameraMonitor::hotplugCallback(libusb_context*, libusb_device* device, int event, void* user) {
    auto* self = static_cast<UsbCameraMonitor*>(user);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
        if (auto camera = stillImageInterface(device)) {
            // Only devices with a usable PTP interface are remembered, so only they can later be
            // reported as gone.
            self->m_known.append(*camera);
            self->m_handler(*camera, true);
        }
    } else {
        // A departing device is matched by bus number and device address alone, the fields
        // sameDevice compares; a device that was never reported is ignored.
        UsbCameraInfo gone;
        gone.busNumber = libusb_get_bus_number(device);
        gone.deviceAddress = libusb_get_device_address(device);
        for (qsizetype i = 0; i < self->m_known.size(); ++i) {
            if (self->m_known[i].sameDevice(gone)) {
                const UsbCameraInfo camera = self->m_known.takeAt(i);
                self->m_handler(camera, false);
                break;
            }
        }
    }
    // Returning zero keeps the callback registered.
    return 0;
}

bool UsbCameraMonitor::startWatching(Handler handler, Error* error) {
    stopWatching();
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        setError(error,
                 UsbContext::errorFromLibusb(LIBUSB_ERROR_NOT_SUPPORTED, QStringLiteral("Watching for cameras")));
        return false;
    }
    // The handler and the known list are set before registering, because enumeration may call back
    // while the register call is still running.
    m_handler = std::move(handler);
    m_known.clear();
    m_stopping = false;
    // libusb's callback takes its own event type; this member keeps that type out of the header.
    libusb_hotplug_callback_fn callback = [](libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                             void* user) { return hotplugCallback(context, device, int(event), user); };
    // With LIBUSB_HOTPLUG_ENUMERATE, cameras that are already attached are also reported as
    // arrivals.
    const int result = libusb_hotplug_register_callback(
        m_context->context(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
        LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        callback, this, &m_callbackHandle);
    if (result != LIBUSB_SUCCESS) {
        setError(error, UsbContext::errorFromLibusb(result, QStringLiteral("Watching for cameras")));
        return false;
    }
    m_watching = true;
    m_thread = std::thread([this] {
        while (!m_stopping) {
            // The 200 ms timeout caps how long the loop takes to notice m_stopping when no event
            // arrives.
            timeval tick{0, 200000};
            libusb_handle_events_timeout_completed(m_context->context(), &tick, nullptr);
        }
    });
    return true;
}

void UsbCameraMonitor::stopWatching() {
    // Does nothing when not watching, so the destructor and startWatching can call it
    // unconditionally.
    if (!m_watching) {
        return;
    }
    m_stopping = true;
    // Deregistering wakes the event thread, which then sees the flag.
    libusb_hotplug_deregister_callback(m_context->context(), m_callbackHandle);
    // The join finishes before m_watching is cleared, so no callback is still running when a
    // restart replaces the handler.
    m_thread.join();
    m_watching = false;
}

} // namespace platform
