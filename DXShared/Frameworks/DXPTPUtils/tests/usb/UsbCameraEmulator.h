#pragma once

#include "SimulatedPtpCamera.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <map>
#include <mutex>
#include <set>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

// A still camera on an emulated USB bus: umockdev gives the process a sysfs entry and a
// device node for it, and this class answers the usbfs requests libusb makes on that node
// (claiming, URBs on the bulk and interrupt endpoints, class requests). The PTP containers
// that arrive on bulk-out go to a simulated camera; its answers and events go back as
// data, response and event containers on bulk-in and the interrupt endpoint, with the
// zero-length packet a full last packet needs.
class UsbCameraEmulator {
public:
    static constexpr uint8_t kBulkIn = 0x81;
    static constexpr uint8_t kBulkOut = 0x02;
    static constexpr uint8_t kInterruptIn = 0x83;
    static constexpr int kMaxPacketSize = 512;

    UsbCameraEmulator(platform::SimulatedPtpCamera& camera, uint16_t productID);
    ~UsbCameraEmulator();
    UsbCameraEmulator(const UsbCameraEmulator&) = delete;
    UsbCameraEmulator& operator=(const UsbCameraEmulator&) = delete;

    // Adds the camera to the testbed (bus 1, address 2) and answers its node.
    bool attach(UMockdevTestbed* testbed, QString* error);
    // Another program holds the camera: claiming its interface fails with EBUSY.
    void setHeldByAnotherProgram(bool held);

    // Class requests the host made (bRequest values), in order.
    QList<int> classRequests() const;
    // Zero-length packets the host sent on bulk-out.
    int zeroLengthPacketsReceived() const;

private:
    struct Urb {
        UMockdevIoctlData* urb = nullptr;
        UMockdevIoctlData* buffer = nullptr;
    };

    static int handleIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool ioctl(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client);
    void control(Urb& urb);
    void bulkOut(const QByteArray& bytes);
    void commandComplete(const QByteArray& command, const QByteArray& dataOut);
    void queueIn(uint8_t endpoint, const QByteArray& container);
    void fillWaiting(uint8_t endpoint);
    void finish(Urb& urb, int status, int actualLength);
    QByteArray descriptors() const;

    platform::SimulatedPtpCamera& m_camera;
    const uint16_t m_productID;
    UMockdevIoctlBase* m_handler = nullptr;

    mutable std::mutex m_mutex;
    bool m_held = false;
    QByteArray m_outBuffer;
    std::optional<QByteArray> m_commandAwaitingData;
    std::map<uint8_t, std::deque<QByteArray>> m_inUnits;
    std::map<uint8_t, std::deque<Urb>> m_waiting;
    std::deque<Urb> m_completed;
    std::deque<Urb> m_reaped;
    QList<int> m_classRequests;
    int m_zeroLengthPackets = 0;
};
