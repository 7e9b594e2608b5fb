// GLib before Qt: GLib's headers name a struct member "signals", which Qt defines as a macro.
#include <umockdev.h>

#include "UsbCameraEmulator.h"

#include "PtpDataWriter.h"

#include <QtEndian>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

using platform::PtpDataWriter;

namespace {

// Operations that send a data phase to the camera.
const std::set<uint16_t> kDataOutOperations = {0x100C, 0x100D, 0x1016, 0x9110};

// Reads a little-endian 16-bit field at a byte offset; the caller must make sure offset + 2 lies
// inside data.
uint16_t u16At(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// Same for 32-bit fields; bulkOut waits for at least 12 buffered bytes before reading a length
// here.
uint32_t u32At(const QByteArray& data, qsizetype offset) {
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// The resolved ioctl argument holds the host's usbdevfs_urb struct, which is edited in place to
// report status and length.
usbdevfs_urb* urbOf(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

} // namespace

UsbCameraEmulator::UsbCameraEmulator(platform::SimulatedPtpCamera& camera, uint16_t productID)
    : m_camera(camera), m_productID(productID) {
    // Events of the simulated camera leave as event containers on the interrupt endpoint.
    m_camera.setEventHandler([this](const QByteArray& record) {
        // Records shorter than the 8-byte length/type/code header are dropped.
        if (record.size() < 8) {
            return;
        }
        // A PTP USB container carries a transaction id at bytes 8..11 and the record lacks it, so
        // four zero bytes are spliced in after the header and any parameters move to offset 12; a
        // 12-byte record with one parameter becomes a 16-byte container.
        QByteArray container = record.left(8) + QByteArray(4, '\0') + record.mid(8);
        // A parameterless event reaches us with a zero parameter the host need not see.
        if (container.size() == 16 && u32At(container, 12) == 0) {
            // Example: a 12-byte record whose only parameter is 0 becomes 16 bytes above and is
            // cut back here to the bare 12-byte header.
            container.truncate(12);
        }
        // The length field is written last so it matches the container after insertion and
        // truncation.
        qToLittleEndian<quint32>(quint32(container.size()), container.data());
        // queueIn touches the same queues as the ioctl path, so it runs only under m_mutex.
        std::lock_guard guard(m_mutex);
        queueIn(kInterruptIn, container);
    });
}

UsbCameraEmulator::~UsbCameraEmulator() {
    // The handler captures this, so it is cleared first to keep the camera from calling into an
    // emulator being torn down.
    m_camera.setEventHandler({});
    std::lock_guard guard(m_mutex);
    // Each data object still held, whether waiting, reaped or completed but not yet reaped,
    // carries a reference taken by resolve. buffer is null for bufferless URBs and for the reaped
    // slot entries.
    for (auto& [endpoint, urbs] : m_waiting) {
        for (Urb& urb : urbs) {
            g_object_unref(urb.urb);
            if (urb.buffer) {
                g_object_unref(urb.buffer);
            }
        }
    }
    for (Urb& urb : m_reaped) {
        g_object_unref(urb.urb);
        if (urb.buffer) {
            g_object_unref(urb.buffer);
        }
    }
    for (Urb& urb : m_completed) {
        g_object_unref(urb.urb);
        if (urb.buffer) {
            g_object_unref(urb.buffer);
        }
    }
    // m_handler is null if attach was never called or failed before creating it.
    if (m_handler) {
        g_object_unref(m_handler);
    }
}

// Builds standard USB descriptors: an 18-byte device descriptor, then a configuration with one
// still-image PTP interface and three endpoints.
QByteArray UsbCameraEmulator::descriptors() const {
    PtpDataWriter device;
    // Type 1 (device), USB 2.0, class left to the interface, 64-byte control packets.
    device.u8(18).u8(1).u16(0x0200).u8(0).u8(0).u8(0).u8(64);
    // Vendor, product, device release 1.00, string indexes 1 to 3, one configuration.
    device.u16(m_camera.usbVendorID()).u16(m_productID).u16(0x0100).u8(1).u8(2).u8(3).u8(1);
    PtpDataWriter config;
    // wTotalLength covers the configuration, the interface and three 7-byte endpoint descriptors:
    // 9 + 9 + 21 = 39.
    config.u8(9).u8(2).u16(9 + 9 + 3 * 7).u8(1).u8(1).u8(0).u8(0xC0).u8(1);
    config.u8(9).u8(4).u8(0).u8(0).u8(3).u8(0x06).u8(0x01).u8(0x01).u8(0); // still image, PTP
    // Both bulk endpoints (attribute 2) use kMaxPacketSize, the same size queueIn uses to decide
    // when a zero-length packet is needed.
    config.u8(7).u8(5).u8(kBulkIn).u8(2).u16(kMaxPacketSize).u8(0);
    config.u8(7).u8(5).u8(kBulkOut).u8(2).u16(kMaxPacketSize).u8(0);
    // Interrupt endpoint (attribute 3) with 64-byte packets and polling interval 10.
    config.u8(7).u8(5).u8(kInterruptIn).u8(3).u16(64).u8(10);
    return device.data() + config.data();
}

bool UsbCameraEmulator::attach(UMockdevTestbed* testbed, QString* error) {
    // Uses umockdev's record format: P is the sysfs path, N the node under /dev, E udev
    // properties, A sysfs attributes and H a binary attribute in hex. IDs are four zero-padded hex
    // digits, so product 0x3218 becomes "3218". The node path must match the one passed to
    // attach_ioctl below.
    const QString description = QStringLiteral("P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                                               "N: bus/usb/001/002\n"
                                               "E: DEVNAME=/dev/bus/usb/001/002\n"
                                               "E: DEVTYPE=usb_device\n"
                                               "E: DRIVER=usb\n"
                                               "E: SUBSYSTEM=usb\n"
                                               "E: BUSNUM=001\n"
                                               "E: DEVNUM=002\n"
                                               "E: MAJOR=189\n"
                                               "E: MINOR=1\n"
                                               "A: busnum=1\n"
                                               "A: devnum=2\n"
                                               "A: speed=480\n"
                                               "A: bConfigurationValue=1\n"
                                               "A: bNumConfigurations=1\n"
                                               "A: idVendor=%1\n"
                                               "A: idProduct=%2\n"
                                               "H: descriptors=%3\n")
                                    .arg(m_camera.usbVendorID(), 4, 16, QChar('0'))
                                    .arg(m_productID, 4, 16, QChar('0'))
                                    .arg(QString::fromLatin1(descriptors().toHex()));
    GError* failure = nullptr;
    // On failure umockdev fills failure, whose message is copied out before freeing; error must
    // therefore be non-null.
    if (!umockdev_testbed_add_from_string(testbed, description.toUtf8().constData(), &failure)) {
        *error = QString::fromUtf8(failure->message);
        g_error_free(failure);
        return false;
    }
    // If attaching the handler below fails, m_handler stays set and the destructor still releases
    // it.
    m_handler = umockdev_ioctl_base_new();
    // handleIoctl gets this as its user-data pointer and casts it back, so the emulator must stay
    // alive while the testbed can call the handler.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&UsbCameraEmulator::handleIoctl), this);
    if (!umockdev_testbed_attach_ioctl(testbed, "/dev/bus/usb/001/002", m_handler, &failure)) {
        *error = QString::fromUtf8(failure->message);
        g_error_free(failure);
        return false;
    }
    return true;
}

// Affects only later claim requests.
void UsbCameraEmulator::setHeldByAnotherProgram(bool held) {
    std::lock_guard guard(m_mutex);
    m_held = held;
}

// Returns a copy made under the lock, so callers can read it while URBs are still being handled.
QList<int> UsbCameraEmulator::classRequests() const {
    std::lock_guard guard(m_mutex);
    return m_classRequests;
}

int UsbCameraEmulator::zeroLengthPacketsReceived() const {
    std::lock_guard guard(m_mutex);
    return m_zeroLengthPackets;
}

int UsbCameraEmulator::handleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    // ioctl returns true on every path, so each request on the node is answered here.
    return static_cast<UsbCameraEmulator*>(self)->ioctl(client) ? TRUE : FALSE;
}

bool UsbCameraEmulator::ioctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        // The argument points at the host's capability word; resolving maps it here so it can be
        // written.
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
        *reinterpret_cast<uint32_t*>(caps->data) =
            USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER;
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM: {
        // The flag is read under the lock, and the reply is sent after the lock is released.
        bool held = false;
        {
            std::lock_guard guard(m_mutex);
            held = m_held;
        }
        // EBUSY makes the claim fail, which the host sees as LIBUSB_ERROR_BUSY.
        umockdev_ioctl_client_complete(client, held ? -1 : 0, held ? EBUSY : 0);
        return true;
    }
    case USBDEVFS_GETDRIVER:
        // ENODATA reports that no kernel driver is bound to the interface.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
        // These succeed without touching any queue.
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_SUBMITURB:
        submit(client);
        return true;
    case USBDEVFS_REAPURB:
    // Both reap variants return at once: with nothing completed they fail with EAGAIN instead of
    // blocking.
    case USBDEVFS_REAPURBNDELAY: {
        std::unique_lock lock(m_mutex);
        if (m_completed.empty()) {
            lock.unlock();
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return true;
        }
        // URBs are reaped in completion order across all endpoints.
        Urb urb = m_completed.front();
        m_completed.pop_front();
        lock.unlock();
        // The argument points at the host's URB pointer, which is made to point at the URB.
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(slot, 0, urb.urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        // Completion copies the URB back to the client later: keep it until the end.
        std::lock_guard guard(m_mutex);
        m_reaped.push_back(urb);
        // The resolved slot is kept as well, so the destructor can release it.
        m_reaped.push_back(Urb{slot, nullptr});
        return true;
    }
    case USBDEVFS_DISCARDURB: {
        // The argument is the host-side address of the URB to discard, which is compared with each
        // waiting URB's client address.
        const gulong address = *reinterpret_cast<gulong*>(arg->data);
        std::lock_guard guard(m_mutex);
        for (auto& [endpoint, urbs] : m_waiting) {
            for (auto it = urbs.begin(); it != urbs.end(); ++it) {
                // Only URBs still waiting on an IN endpoint can match; OUT and control URBs finish
                // at submission.
                if (it->urb->client_addr == address) {
                    Urb urb = *it;
                    urbs.erase(it);
                    // The discarded URB still completes, with -ENOENT, so the host can reap it.
                    finish(urb, -ENOENT, 0);
                    umockdev_ioctl_client_complete(client, 0, 0);
                    return true;
                }
            }
        }
        // Fails with EINVAL when the URB has already completed or is unknown.
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    }
    default:
        // Any other usbfs request fails with ENOTTY.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }
}

void UsbCameraEmulator::submit(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Urb urb;
    // The URB struct and its buffer live in the host process; resolve maps them here and holds
    // references until the destructor.
    urb.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    usbdevfs_urb* request = urbOf(urb.urb);
    // A zero-length URB gets no buffer and keeps buffer null; control and fillWaiting both allow
    // for that.
    if (request->buffer_length > 0) {
        urb.buffer = umockdev_ioctl_data_resolve(urb.urb, offsetof(usbdevfs_urb, buffer),
                                                 size_t(request->buffer_length), nullptr);
    }
    // The submission itself succeeds at once; the URB completes when it is reaped.
    umockdev_ioctl_client_complete(client, 0, 0);

    // Everything below touches shared queues, and the camera's answer callback takes the same
    // lock.
    std::lock_guard guard(m_mutex);
    if (request->type == USBDEVFS_URB_TYPE_CONTROL) {
        control(urb);
        return;
    }
    // Bit 7 of the endpoint address clear means OUT, from host to device.
    if ((request->endpoint & 0x80) == 0) {
        const QByteArray bytes =
            urb.buffer ? QByteArray(reinterpret_cast<const char*>(urb.buffer->data), request->buffer_length)
                       : QByteArray();
        // Bulk-out URBs complete at once with their full length, before their bytes are parsed.
        finish(urb, 0, int(bytes.size()));
        // A zero-length OUT URB ends a transfer that filled its last packet; it is only counted.
        if (bytes.isEmpty()) {
            ++m_zeroLengthPackets;
        } else {
            bulkOut(bytes);
        }
        return;
    }
    // IN URBs wait for data; fillWaiting serves this one at once if units are already queued.
    m_waiting[request->endpoint].push_back(urb);
    fillWaiting(request->endpoint);
}

void UsbCameraEmulator::control(Urb& urb) {
    usbdevfs_urb* request = urbOf(urb.urb);
    // A control URB without room for the 8-byte setup packet stalls with -EPIPE.
    if (!urb.buffer || request->buffer_length < 8) {
        finish(urb, -EPIPE, 0);
        return;
    }
    // In a usbfs control URB the buffer starts with the setup packet, and the data stage follows
    // it.
    uint8_t* setup = urb.buffer->data;
    const uint8_t requestType = setup[0];
    const uint8_t code = setup[1];
    // Bits 5 and 6 of bmRequestType give the request type, and 0x20 means class; standard and
    // vendor requests stall.
    if ((requestType & 0x60) != 0x20) { // only class requests are answered
        finish(urb, -EPIPE, 0);
        return;
    }
    // Recorded before answering, so classRequests lists every class request, including those
    // answered without data.
    m_classRequests.append(code);
    if (code == 0x67 && request->buffer_length >= 12) { // Get Device Status: length 4, OK
        // Placed right after the setup packet: length 4, then 0x2001, both little-endian 16-bit,
        // so the host reads status 0x2001 from bytes 01 20.
        const uint8_t status[4] = {0x04, 0x00, 0x01, 0x20};
        std::memcpy(setup + 8, status, sizeof status);
        finish(urb, 0, 4);
        return;
    }
    // Other class requests succeed with no data stage.
    finish(urb, 0, 0);
}

// Only marks the URB done; the host learns of it when it reaps, in m_completed order. Callers hold
// m_mutex.
void UsbCameraEmulator::finish(Urb& urb, int status, int actualLength) {
    usbdevfs_urb* request = urbOf(urb.urb);
    request->status = status;
    request->actual_length = actualLength;
    m_completed.push_back(urb);
}

// A container can arrive split over many URBs, so bytes collect here until a whole one is present.
void UsbCameraEmulator::bulkOut(const QByteArray& bytes) {
    m_outBuffer += bytes;
    while (m_outBuffer.size() >= 12) {
        const uint32_t length = u32At(m_outBuffer, 0);
        // A length below the header size, or beyond what has arrived, leaves the bytes buffered.
        if (length < 12 || uint32_t(m_outBuffer.size()) < length) {
            return;
        }
        // Example: with 20 bytes buffered and a length field of 16, one 16-byte container is taken
        // and 4 bytes stay for the next.
        const QByteArray container = m_outBuffer.left(length);
        m_outBuffer.remove(0, length);
        const uint16_t type = u16At(container, 4);
        // Type 1 is a command container and type 2 a data container.
        if (type == 1) {
            const uint16_t operation = u16At(container, 6);
            if (kDataOutOperations.count(operation) != 0) {
                // Commands in kDataOutOperations wait for the data container that follows before
                // going to the camera.
                m_commandAwaitingData = container;
            } else {
                commandComplete(container, QByteArray());
            }
        } else if (type == 2 && m_commandAwaitingData) {
            const QByteArray command = *m_commandAwaitingData;
            m_commandAwaitingData.reset();
            // Only the payload after the 12-byte header is passed on.
            commandComplete(command, container.mid(12));
        }
    }
}

void UsbCameraEmulator::commandComplete(const QByteArray& command, const QByteArray& dataOut) {
    // The operation code is at offset 6 and the transaction id at offset 8 of the command
    // container.
    const uint16_t operation = u16At(command, 6);
    const uint32_t transactionID = u32At(command, 8);
    // The simulated camera answers on its own thread; its answer goes out with the
    // transaction id of the command it belongs to.
    m_camera.sendCommand(command, dataOut, [this, operation, transactionID](const platform::PtpAnswer& answer) {
        std::lock_guard guard(m_mutex);
        // A null dataIn means no data phase; an empty non-null one still sends a header-only data
        // container.
        if (!answer.dataIn.isNull()) {
            queueIn(kBulkIn, PtpDataWriter::container(2, operation, transactionID, answer.dataIn));
        }
        QByteArray response = answer.responseBlock;
        // Responses shorter than the 12-byte header are not sent.
        if (response.size() >= 12) {
            // The camera's transaction id is overwritten with the command's, so the response
            // matches what the host sent.
            qToLittleEndian<quint32>(transactionID, response.data() + 8);
            queueIn(kBulkIn, response);
        }
    });
}

void UsbCameraEmulator::queueIn(uint8_t endpoint, const QByteArray& container) {
    // operator[] creates an endpoint's queue on first use.
    std::deque<QByteArray>& units = m_inUnits[endpoint];
    units.push_back(container);
    // A container that fills its last packet is ended by a zero-length packet.
    if (endpoint == kBulkIn && container.size() % kMaxPacketSize == 0) {
        // Only for bulk-in: fillWaiting hands the empty unit to a URB as a completion of length 0,
        // the zero-length packet. A 512-byte container is followed by one such unit.
        units.push_back(QByteArray(""));
    }
    fillWaiting(endpoint);
}

void UsbCameraEmulator::fillWaiting(uint8_t endpoint) {
    std::deque<Urb>& waiting = m_waiting[endpoint];
    std::deque<QByteArray>& units = m_inUnits[endpoint];
    // Each URB takes bytes from the front unit only, so one URB never spans two containers, while
    // a larger container is spread over several URBs.
    while (!waiting.empty() && !units.empty()) {
        Urb urb = waiting.front();
        waiting.pop_front();
        QByteArray& unit = units.front();
        const int room = urbOf(urb.urb)->buffer_length;
        // Example: a 1000-byte unit and 512-byte URBs give completions of 512 and 488 bytes.
        const int count = std::min<int>(room, int(unit.size()));
        // count is 0 for the zero-length unit and for a bufferless URB, so no copy touches a null
        // buffer.
        if (count > 0) {
            std::memcpy(urb.buffer->data, unit.constData(), size_t(count));
        }
        unit.remove(0, count);
        if (unit.isEmpty()) {
            units.pop_front();
        }
        // The completed URB waits in m_completed until REAPURB hands it back.
        finish(urb, 0, count);
    }
}
