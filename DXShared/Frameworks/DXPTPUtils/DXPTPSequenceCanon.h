#pragma once

#include "DXPTPSequence.h"

// The base of every Canon sequence. Canon cameras report through event lists that their own
// sequences read, so plain PTP events are only logged.
class DXPTPSequenceCanon : public DXPTPSequence {
public:
    void cameraDeviceDidReceivePTPEvent(platform::PtpTransport* device, const QByteArray& eventData) override;

protected:
    // Sends one step; false (with the step's error) when the camera did not answer OK.
    bool runStep(const DXPTPRequest& request, platform::PtpTransport* device, platform::Error* error,
                 std::shared_ptr<DXPTPResponse>* response = nullptr);
};
