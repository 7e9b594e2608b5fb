#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

// What a camera gave back for one command.
struct PtpAnswer {
    QByteArray commandBlock;  // the command block as it was sent (transaction id stamped)
    QByteArray dataIn;        // the data phase received, empty when there was none
    QByteArray responseBlock; // the response block, empty when none came
    Error error;              // a transport failure (device gone, pipe stalled); null otherwise
};

// One PTP camera as the library sees it: a command block (12-byte container header plus
// uint32 parameters, little-endian) with an optional data phase goes out; the answer comes
// back asynchronously, on the transport's own thread, exactly once per command.
//
// The transport owns the session bookkeeping: it stamps the transaction id into each command
// block (the library sends 0) and runs one whole transaction at a time per device, queueing
// the rest in order. The USB implementation lives in its own class; tests use
// SimulatedPtpCamera.
//
// Events reach the event handler as event records (see eventRecordFromContainer): the event
// container with its transaction id taken out, so that the event code is at bytes 6-7 and
// the first parameter at bytes 8-11.
class PtpTransport {
public:
    using Completion = std::function<void(const PtpAnswer& answer)>;
    using EventHandler = std::function<void(const QByteArray& eventRecord)>;

    virtual ~PtpTransport();

    // Sends one command. `completion` is called exactly once, possibly before this returns.
    virtual void sendCommand(const QByteArray& commandBlock, const QByteArray& dataOut, Completion completion) = 0;

    // The USB vendor id of the device (1193 and 1200 are the two makers the library serves).
    virtual uint16_t usbVendorID() const = 0;

    // A name for logs.
    virtual QString name() const = 0;

    // Where PTP events of the device go; an empty handler drops them. Thread-safe.
    void setEventHandler(EventHandler handler);

    // Turns an ISO 15740 event container (length, type 4, code, transaction id, up to three
    // uint32 parameters) into the event record the handler receives; an event without
    // parameters gets a first parameter of 0. A block shorter than the 12-byte header is passed
    // on unchanged.
    static QByteArray eventRecordFromContainer(const QByteArray& container);

protected:
    // Hands an event record to the handler; called by implementations on their own thread.
    void deliverEvent(const QByteArray& eventRecord);

private:
    std::mutex m_eventMutex;
    EventHandler m_eventHandler;
};

} // namespace platform
