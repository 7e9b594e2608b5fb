#pragma once

#include "DXPTPSequenceCanon.h"

// Runs the camera's autofocus; the result is the sequence itself.
class DXPTPSequenceCanonAdjustAutoFocus : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
