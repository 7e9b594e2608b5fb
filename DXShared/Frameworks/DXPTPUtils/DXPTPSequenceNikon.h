#pragma once

#include "DXPTPEvent.h"
#include "DXPTPSequence.h"

#include <QList>

// The base of every Nikon sequence. Nikon cameras say when they can take the next command
// (device ready) and report new pictures only through an event list the host asks for, so
// these sequences wait for readiness around each step and poll for events.
class DXPTPSequenceNikon : public DXPTPSequence {
public:
    static constexpr uint16_t kDeviceReady = 0x90C8;
    static constexpr uint16_t kGetEvent = 0x90C7;
    static constexpr uint16_t kAFDrive = 0x90C1;
    static constexpr uint16_t kCaptureWithAF = 0x90CB;
    static constexpr uint16_t kStartLiveView = 0x9201;
    static constexpr uint16_t kEndLiveView = 0x9202;
    static constexpr uint16_t kGetLiveViewImage = 0x9203;
    static constexpr uint16_t kObjectAdded = 0xC101;
    static constexpr uint16_t kCaptureComplete = 0xC102;
    static constexpr uint16_t kAutofocusModeProperty = 0xD161;
    static constexpr uint16_t kDeviceBusy = 0x2019;
    // Seconds between two answers of "busy", and between two event polls that found nothing.
    static constexpr double kReadyPause = 0.1;
    static constexpr double kPollPause = 0.05;

    DXPTPSequenceNikon();

    // Waits (up to the default time-out) until the camera answers device ready with OK.
    bool waitUntilDeviceIsReady(platform::PtpTransport* device, platform::Error* error);
    bool waitUntilDevice(platform::PtpTransport* device, uint16_t operationCode, platform::Error* error);

    // Asks the camera for its events until one with `eventCode` is among them, and answers it;
    // none after the time-out or a cancellation (the error says which). Events of other codes
    // are kept for later polls of this sequence.
    std::shared_ptr<DXPTPEvent> pollDevice(platform::PtpTransport* device, uint16_t eventCode, platform::Error* error);
    std::shared_ptr<DXPTPEvent> pollDevice(platform::PtpTransport* device, uint16_t eventCode, double timeout,
                                           platform::Error* error);

    static platform::Error errorFromResponse(const std::shared_ptr<DXPTPResponse>& response,
                                             const platform::Error& error);

    // Events fetched and not yet claimed.
    const QList<std::shared_ptr<DXPTPEvent>>& eventMap() const { return m_eventMap; }

protected:
    // Sends one request; true when the camera answered OK. The error says why not.
    bool send(const DXPTPRequest& request, platform::PtpTransport* device, platform::Error* error,
              std::shared_ptr<DXPTPResponse>* response = nullptr);

private:
    QList<std::shared_ptr<DXPTPEvent>> m_eventMap;
};
