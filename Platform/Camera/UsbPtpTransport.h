#pragma once

#include "PtpTransport.h"
#include "UsbCameraInfo.h"
#include "UsbContext.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct libusb_device_handle;

namespace platform {

// PTP over USB (the still-image class): each command goes out as a command container on the
// bulk-out endpoint, an optional data container follows (ended by a zero-length packet when
// it fills its last packet), then the camera sends a data container and a response container
// on bulk-in. Events come as event containers on the interrupt endpoint.
//
// Opening claims the interface and opens a PTP session; the transport stamps the session's
// transaction ids. Commands run one whole transaction at a time on a thread of the
// transport, events are read on another; both end, and the session is closed, when the
// transport is destroyed.
class UsbPtpTransport : public PtpTransport {
public:
    // Milliseconds one bulk transfer may take before the transaction is cancelled.
    static constexpr unsigned kTransferTimeoutMs = 5000;
    // The largest data phase accepted from a camera; a larger length field is refused.
    static constexpr uint32_t kMaximumDataPhase = 1024u * 1024u * 1024u;

    // Opens the camera and its session. None with a clear error when the camera is gone, held
    // by another program, not accessible, or does not answer OpenSession.
    static std::unique_ptr<UsbPtpTransport> open(std::shared_ptr<UsbContext> context, const UsbCameraInfo& camera,
                                                 Error* error);
    ~UsbPtpTransport() override;

    void sendCommand(const QByteArray& commandBlock, const QByteArray& dataOut, Completion completion) override;
    uint16_t usbVendorID() const override { return m_camera.vendorID; }
    QString name() const override { return m_camera.description(); }
    const UsbCameraInfo& camera() const { return m_camera; }

    // Still-image class requests on the control endpoint.
    bool cancelTransaction(uint32_t transactionID, Error* error);
    bool resetDevice(Error* error);
    // The camera's status response code (0x2001 when it is ready).
    std::optional<uint16_t> deviceStatus(Error* error);

private:
    struct Task {
        QByteArray commandBlock;
        QByteArray dataOut;
        Completion completion;
    };

    UsbPtpTransport(std::shared_ptr<UsbContext> context, libusb_device_handle* handle, const UsbCameraInfo& camera);
    void runCommands();
    void runEvents();
    PtpAnswer transact(const QByteArray& commandBlock, const QByteArray& dataOut);
    bool writeBulk(const QByteArray& bytes, Error* error);
    // Reads one container from bulk-in; zero-length packets between containers are skipped.
    bool readContainer(QByteArray* container, Error* error);
    // After a failed transfer: cancel the transaction and clear stalled endpoints.
    void recover(uint32_t transactionID);

    const std::shared_ptr<UsbContext> m_context;
    libusb_device_handle* const m_handle;
    const UsbCameraInfo m_camera;
    uint32_t m_nextTransactionID = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_commandThread;
    std::thread m_eventThread;
};

} // namespace platform
