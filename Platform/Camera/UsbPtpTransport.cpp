/*
 * Carries PTP transactions to one USB camera over its bulk and interrupt endpoints. open finds the
 * device by bus and address, claims the still-image interface and opens a session, and only then
 * starts a command thread and, when there is an interrupt endpoint, an event thread. sendCommand
 * queues tasks under m_mutex; the command thread takes them in order and runs each through
 * transact, which writes the command and optional data containers, reads the answer with
 * readContainer, and calls recover when a transfer fails. The destructor stops both threads,
 * closes the session, fails any tasks still queued, and releases the device.
 */
#include "UsbPtpTransport.h"

#include "PtpDataWriter.h"

#include <QtEndian>

#include <libusb.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Operation and response codes carried in the 16-bit code field at byte 6 of a container;
// kSessionID is the one parameter sent with OpenSession.
constexpr uint16_t kOpenSession = 0x1002;
constexpr uint16_t kCloseSession = 0x1003;
constexpr uint16_t kResponseOK = 0x2001;
constexpr uint16_t kSessionAlreadyOpen = 0x201E;
constexpr uint32_t kSessionID = 1;
// Container types, read from the 16-bit field at byte 4 of each 12-byte container header.
constexpr uint16_t kCommandBlock = 1;
constexpr uint16_t kDataBlock = 2;
constexpr uint16_t kResponseBlock = 3;
constexpr uint16_t kEventBlock = 4;

// Still-image class requests, addressed to the interface.
constexpr uint8_t kClassOut = 0x21; // host to device, class, interface
constexpr uint8_t kClassIn = 0xA1;  // device to host, class, interface
// Request codes for control transfers addressed to the interface number in wIndex.
constexpr uint8_t kRequestCancel = 0x64;
constexpr uint8_t kRequestDeviceReset = 0x66;
constexpr uint8_t kRequestGetDeviceStatus = 0x67;
constexpr uint16_t kCancellationCode = 0x4001;

// First read of a container: enough for every response and most data phases.
constexpr int kFirstReadSize = 64 * 1024;
// Also bounds how long the event thread takes to notice m_stopping, since each interrupt read
// times out after this long.
constexpr unsigned kEventPollMs = 200;

// Transport errors that libusb did not report itself all share LIBUSB_ERROR_IO, so they are never
// taken for a disconnect by transact.
Error transportError(const QString& text) {
    return Error::withDescription(UsbCameraErrorDomain, LIBUSB_ERROR_IO, text);
}

// Time for a transfer of `bytes`: the base time-out plus a second per 4 MiB.
unsigned timeoutFor(qsizetype bytes) {
    // Integer division rounds down: 10 MiB gives 5000 + 2 × 1000 = 7000 ms, and anything under 4
    // MiB keeps the base 5000 ms.
    return UsbPtpTransport::kTransferTimeoutMs + unsigned(bytes / (4 * 1024 * 1024)) * 1000u;
}

// Matches on bus number and device address only, the pair UsbCameraInfo records; the first match
// in the list wins.
libusb_device* findDevice(libusb_device** list, ssize_t count, const UsbCameraInfo& camera) {
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_bus_number(list[i]) == camera.busNumber
            && libusb_get_device_address(list[i]) == camera.deviceAddress) {
            return list[i];
        }
    }
    return nullptr;
}

} // namespace

// Fails before touching USB when there is no context or the camera has no bulk endpoint, since PTP
// needs both bulk directions.
std::unique_ptr<UsbPtpTransport> UsbPtpTransport::open(std::shared_ptr<UsbContext> context, const UsbCameraInfo& camera,
                                                       Error* error) {
    if (!context || camera.bulkIn == 0 || camera.bulkOut == 0) {
        setError(error, transportError(QStringLiteral("%1 has no PTP interface.").arg(camera.description())));
        return nullptr;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context->context(), &list);
    if (count < 0) {
        setError(error, UsbContext::errorFromLibusb(int(count), QStringLiteral("Listing USB devices")));
        return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    libusb_device* device = findDevice(list, count, camera);
    // A camera no longer in the list is reported as LIBUSB_ERROR_NO_DEVICE, so it gets the same
    // "disconnected" text as a libusb failure.
    const int opened = device ? libusb_open(device, &handle) : int(LIBUSB_ERROR_NO_DEVICE);
    // The list is freed with its device references as soon as the open has been tried; an open
    // handle does not depend on the list.
    libusb_free_device_list(list, 1);
    if (opened != LIBUSB_SUCCESS) {
        setError(error, UsbContext::errorFromLibusb(opened, QStringLiteral("Opening %1").arg(camera.description())));
        return nullptr;
    }
    // A kernel driver bound to the still-image interface (rare) is set aside while we hold it.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    int claimed = libusb_claim_interface(handle, camera.interfaceNumber);
    // Alternate setting 0 is what claiming gives, so it is changed only for other settings.
    if (claimed == LIBUSB_SUCCESS && camera.alternateSetting != 0) {
        claimed = libusb_set_interface_alt_setting(handle, camera.interfaceNumber, camera.alternateSetting);
    }
    if (claimed != LIBUSB_SUCCESS) {
        libusb_close(handle);
        setError(error, UsbContext::errorFromLibusb(claimed, QStringLiteral("Claiming %1").arg(camera.description())));
        return nullptr;
    }

    // The transport owns the claimed handle from here, so every later failure path only has to
    // drop the pointer.
    std::unique_ptr<UsbPtpTransport> transport(new UsbPtpTransport(std::move(context), handle, camera));
    const PtpAnswer session = transport->transact(
        PtpDataWriter::container(kCommandBlock, kOpenSession, 0, QList<uint32_t>{kSessionID}), QByteArray());
    // A response shorter than 8 bytes has no code field and counts as 0, which fails the check
    // below.
    const uint16_t code =
        session.responseBlock.size() >= 8 ? qFromLittleEndian<quint16>(session.responseBlock.constData() + 6) : 0;
    // A session that is already open is accepted as well as a plain OK.
    if (!session.error.isNull() || (code != kResponseOK && code != kSessionAlreadyOpen)) {
        setError(error, session.error.isNull()
                            ? transportError(QStringLiteral("%1 refused to open a session (response 0x%2).")
                                                 .arg(camera.description())
                                                 .arg(code, 4, 16, QChar('0')))
                            : session.error);
        return nullptr; // the destructor releases the interface
    }
    // The threads start only after the session is open; on the failure path above they were never
    // started, so the destructor sends no CloseSession for a session that never opened.
    transport->m_commandThread = std::thread([t = transport.get()] { t->runCommands(); });
    if (camera.interruptIn != 0) {
        transport->m_eventThread = std::thread([t = transport.get()] { t->runEvents(); });
    }
    return transport;
}

UsbPtpTransport::UsbPtpTransport(std::shared_ptr<UsbContext> context, libusb_device_handle* handle,
                                 const UsbCameraInfo& camera)
    : m_context(std::move(context)), m_handle(handle), m_camera(camera) {}

// Order matters: the command thread must be joined before CloseSession goes out on this thread, so
// that two transactions never use the bulk endpoints at once.
UsbPtpTransport::~UsbPtpTransport() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_commandThread.joinable()) {
        m_commandThread.join();
        // The session ends with the transport; a camera that is gone simply does not answer.
        transact(PtpDataWriter::container(kCommandBlock, kCloseSession, 0, QList<uint32_t>{}), QByteArray());
    }
    if (m_eventThread.joinable()) {
        m_eventThread.join();
    }
    // runCommands returns as soon as m_stopping is set, even with tasks queued, so every task left
    // is completed here with a "closed" error.
    PtpAnswer gone;
    gone.error = transportError(QStringLiteral("The connection to %1 was closed.").arg(m_camera.description()));
    for (Task& task : m_tasks) {
        gone.commandBlock = task.commandBlock;
        task.completion(gone);
    }
    // The interface is released and the handle closed last, after both threads have stopped using
    // the handle.
    libusb_release_interface(m_handle, m_camera.interfaceNumber);
    libusb_close(m_handle);
}

// The completion is called outside the lock, either later on the command thread or, once the
// transport is stopping, at once on the caller's thread with a "closed" error.
void UsbPtpTransport::sendCommand(const QByteArray& commandBlock, const QByteArray& dataOut, Completion completion) {
    {
        std::lock_guard guard(m_mutex);
        if (!m_stopping) {
            m_tasks.push_back(Task{commandBlock, dataOut, std::move(completion)});
            m_wake.notify_all();
            return;
        }
    }
    PtpAnswer gone;
    gone.commandBlock = commandBlock;
    gone.error = transportError(QStringLiteral("The connection to %1 was closed.").arg(m_camera.description()));
    completion(gone);
}

// Tasks run one whole transaction at a time in the order they were queued; the completion runs on
// this thread outside the lock, so it may queue further commands without deadlock.
void UsbPtpTransport::runCommands() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            // Checked before the queue, so stopping wins over queued work, which the destructor
            // then completes.
            if (m_stopping) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task.completion(transact(task.commandBlock, task.dataOut));
    }
}

// Runs on the command thread, or on the destructor's thread once that thread has been joined, so
// m_nextTransactionID is never touched by two threads at once.
PtpAnswer UsbPtpTransport::transact(const QByteArray& commandBlock, const QByteArray& dataOut) {
    PtpAnswer answer;
    answer.commandBlock = commandBlock;
    // 12 bytes is the container header: length, type, operation code and transaction ID.
    if (commandBlock.size() < 12) {
        answer.error = transportError(QStringLiteral("A command block shorter than its header was not sent."));
        return answer;
    }
    const uint16_t operationCode = qFromLittleEndian<quint16>(commandBlock.constData() + 6);
    // OpenSession always goes out with ID 0; every other command takes the next ID, so the first
    // command after opening carries 1.
    const uint32_t transactionID = operationCode == kOpenSession ? 0 : ++m_nextTransactionID;
    // The stamp goes into the answer's copy of the block, so the answer shows the ID that was
    // actually sent.
    qToLittleEndian<quint32>(transactionID, answer.commandBlock.data() + 8);

    Error failure;
    bool ok = writeBulk(answer.commandBlock, &failure);
    // A null dataOut means no data phase; an empty but non-null one still sends a bare 12-byte
    // data container.
    if (ok && !dataOut.isNull()) {
        QByteArray data = PtpDataWriter::container(kDataBlock, operationCode, transactionID, dataOut);
        ok = writeBulk(data, &failure);
        // A data phase that fills its last packet is ended by a zero-length packet.
        if (ok && data.size() % std::max<int>(1, m_camera.bulkMaxPacketSize) == 0) {
            // For example, with 512-byte packets, 500 bytes of data make a 512-byte container, so
            // an empty write follows; 501 bytes would end in a short packet and need none.
            ok = writeBulk(QByteArray(), &failure);
        }
    }
    QByteArray container;
    if (ok) {
        ok = readContainer(&container, &failure);
    }
    // A data container is optional; when one comes, its payload is kept and the response container
    // is the next read.
    if (ok && container.size() >= 12 && qFromLittleEndian<quint16>(container.constData() + 4) == kDataBlock) {
        answer.dataIn = container.mid(12);
        // mid(12) of a 12-byte container gives a null array, so it is replaced by an empty one;
        // callers can then tell an empty data phase from no data phase.
        if (answer.dataIn.isNull()) {
            answer.dataIn = QByteArray("");
        }
        ok = readContainer(&container, &failure);
    }
    // Whatever arrives last must be a response container; a second data container or an event
    // lands here.
    if (ok && (container.size() < 12 || qFromLittleEndian<quint16>(container.constData() + 4) != kResponseBlock)) {
        failure =
            transportError(QStringLiteral("%1 sent a block where its response was due.").arg(m_camera.description()));
        ok = false;
    }
    // On failure, partial data is dropped so callers see only the error.
    if (!ok) {
        answer.dataIn.clear();
        answer.error = failure;
        // A disconnected camera cannot take control requests, so recovery is tried only for other
        // failures.
        if (failure.code() != LIBUSB_ERROR_NO_DEVICE) {
            recover(transactionID);
        }
        return answer;
    }
    answer.responseBlock = container;
    return answer;
}

// Success needs libusb to report the whole buffer written; a shorter count is an error even when
// the transfer itself succeeded.
bool UsbPtpTransport::writeBulk(const QByteArray& bytes, Error* error) {
    int written = 0;
    // libusb_bulk_transfer takes a non-const pointer, so the bytes are passed through a local
    // array.
    QByteArray buffer = bytes;
    const int result = libusb_bulk_transfer(m_handle, m_camera.bulkOut, reinterpret_cast<unsigned char*>(buffer.data()),
                                            int(buffer.size()), &written, timeoutFor(buffer.size()));
    if (result != LIBUSB_SUCCESS) {
        setError(error,
                 UsbContext::errorFromLibusb(result, QStringLiteral("Sending to %1").arg(m_camera.description())));
        return false;
    }
    if (written != buffer.size()) {
        setError(error, transportError(QStringLiteral("%1 took only part of a block.").arg(m_camera.description())));
        return false;
    }
    return true;
}

// The first read takes up to about 64 KiB; when the header announces more, the rest is read into
// the same buffer until the announced length is reached.
bool UsbPtpTransport::readContainer(QByteArray* container, Error* error) {
    const int packet = std::max<int>(64, m_camera.bulkMaxPacketSize);
    // A whole number of packets: with a 512-byte packet, 65536 − 0 = 65536 bytes; with 1000, 65536
    // − 536 = 65000; packet sizes under 64 are treated as 64.
    QByteArray buffer(kFirstReadSize - kFirstReadSize % packet, '\0');
    int received = 0;
    // Zero-length packets that end a previous container may come first.
    for (int attempt = 0; attempt < 4 && received == 0; ++attempt) {
        // At most four reads are tried; if all four are empty, received stays 0 and the header
        // check below fails.
        const int result =
            libusb_bulk_transfer(m_handle, m_camera.bulkIn, reinterpret_cast<unsigned char*>(buffer.data()),
                                 int(buffer.size()), &received, kTransferTimeoutMs);
        if (result != LIBUSB_SUCCESS) {
            setError(error, UsbContext::errorFromLibusb(
                                result, QStringLiteral("Receiving from %1").arg(m_camera.description())));
            return false;
        }
    }
    // Anything shorter than 12 bytes cannot hold the length field and type.
    if (received < 12) {
        setError(error, transportError(
                            QStringLiteral("%1 sent a block shorter than its header.").arg(m_camera.description())));
        return false;
    }
    const uint32_t length = qFromLittleEndian<quint32>(buffer.constData());
    // length < 12 is tested first so length − 12 cannot wrap; a first read longer than the
    // announced length is refused as well.
    if (length < 12 || length - 12 > kMaximumDataPhase || uint32_t(received) > length) {
        setError(error, transportError(QStringLiteral("%1 sent a block with an impossible length (%2).")
                                           .arg(m_camera.description())
                                           .arg(length)));
        return false;
    }
    // resize keeps the bytes already received and makes room for the rest of the container.
    buffer.resize(qsizetype(length));
    // Each further read asks for exactly the missing bytes, with a time-out scaled to that size.
    while (uint32_t(received) < length) {
        int more = 0;
        const int want = int(length) - received;
        const int result =
            libusb_bulk_transfer(m_handle, m_camera.bulkIn, reinterpret_cast<unsigned char*>(buffer.data() + received),
                                 want, &more, timeoutFor(want));
        if (result != LIBUSB_SUCCESS) {
            setError(error, UsbContext::errorFromLibusb(
                                result, QStringLiteral("Receiving from %1").arg(m_camera.description())));
            return false;
        }
        // A successful read of zero bytes would loop forever, so it ends the block as an error.
        if (more == 0) {
            setError(error, transportError(QStringLiteral("%1 ended a block early.").arg(m_camera.description())));
            return false;
        }
        received += more;
    }
    *container = buffer;
    return true;
}

// Errors from the cancel request and from clearing halts are ignored; the failure already reported
// to the caller is what counts.
void UsbPtpTransport::recover(uint32_t transactionID) {
    cancelTransaction(transactionID, nullptr);
    libusb_clear_halt(m_handle, m_camera.bulkIn);
    libusb_clear_halt(m_handle, m_camera.bulkOut);
}

// Runs until the transport stops or the camera disappears, reading at most one 64-byte event
// container per poll.
void UsbPtpTransport::runEvents() {
    QByteArray buffer(64, '\0');
    for (;;) {
        {
            std::lock_guard guard(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        int received = 0;
        // The short time-out lets the loop see m_stopping within about kEventPollMs.
        const int result =
            libusb_interrupt_transfer(m_handle, m_camera.interruptIn, reinterpret_cast<unsigned char*>(buffer.data()),
                                      int(buffer.size()), &received, kEventPollMs);
        // Only event containers of at least a full header are passed on; other data and time-outs
        // are dropped silently.
        if (result == LIBUSB_SUCCESS && received >= 12
            && qFromLittleEndian<quint16>(buffer.constData() + 4) == kEventBlock) {
            // Uses the smaller of the bytes received and the header's length, but never less than
            // the 12-byte header.
            const int length = std::min<int>(received, int(qFromLittleEndian<quint32>(buffer.constData())));
            deliverEvent(eventRecordFromContainer(buffer.left(std::max(12, length))));
        } else if (result == LIBUSB_ERROR_NO_DEVICE) {
            return;
        } else if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_TIMEOUT) {
            // A stalled or failing endpoint: clear it and try again after a pause.
            libusb_clear_halt(m_handle, m_camera.interruptIn);
            // The pause can end early: the destructor's notify_all wakes this wait once m_stopping
            // is set.
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(kEventPollMs), [&] { return m_stopping; });
        }
    }
}

// The 6-byte payload is the cancellation code and then the transaction ID, both little-endian.
bool UsbPtpTransport::cancelTransaction(uint32_t transactionID, Error* error) {
    unsigned char data[6];
    qToLittleEndian<quint16>(kCancellationCode, data);
    qToLittleEndian<quint32>(transactionID, data + 2);
    const int result = libusb_control_transfer(m_handle, kClassOut, kRequestCancel, 0, m_camera.interfaceNumber, data,
                                               sizeof data, kTransferTimeoutMs);
    if (result < 0) {
        setError(error, UsbContext::errorFromLibusb(
                            result, QStringLiteral("Cancelling a transfer of %1").arg(m_camera.description())));
        return false;
    }
    return true;
}

// Sends the class reset request with no data phase; any non-negative libusb result counts as
// success.
bool UsbPtpTransport::resetDevice(Error* error) {
    const int result = libusb_control_transfer(m_handle, kClassOut, kRequestDeviceReset, 0, m_camera.interfaceNumber,
                                               nullptr, 0, kTransferTimeoutMs);
    if (result < 0) {
        setError(error,
                 UsbContext::errorFromLibusb(result, QStringLiteral("Resetting %1").arg(m_camera.description())));
        return false;
    }
    return true;
}

// A reply is accepted only with at least 4 bytes; the status is the 16-bit value at byte 2.
std::optional<uint16_t> UsbPtpTransport::deviceStatus(Error* error) {
    unsigned char data[64] = {};
    const int result = libusb_control_transfer(m_handle, kClassIn, kRequestGetDeviceStatus, 0, m_camera.interfaceNumber,
                                               data, sizeof data, kTransferTimeoutMs);
    // A negative result is a libusb error; 0 to 3 bytes is a short status.
    if (result < 4) {
        setError(error, result < 0
                            ? UsbContext::errorFromLibusb(
                                result, QStringLiteral("Asking %1 for its status").arg(m_camera.description()))
                            : transportError(QStringLiteral("%1 sent a short status.").arg(m_camera.description())));
        return std::nullopt;
    }
    return qFromLittleEndian<quint16>(data + 2);
}

} // namespace platform
