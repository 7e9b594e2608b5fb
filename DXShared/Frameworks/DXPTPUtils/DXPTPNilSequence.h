#pragma once

#include "DXPTPSequence.h"

// What the factory hands out where a camera maker has no sequence for a purpose: running it
// does nothing and gives no result.
class DXPTPNilSequence : public DXPTPSequence {
public:
    // No result; the error is left as it was.
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
    void cameraDeviceDidReceivePTPEvent(platform::PtpTransport* device, const QByteArray& eventData) override;
};
