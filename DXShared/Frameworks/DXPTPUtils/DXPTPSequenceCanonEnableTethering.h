#pragma once

#include "DXPTPSequenceCanon.h"

// Switches the camera into remote mode with event reporting and tells it how much room the
// computer has for pictures; the result is the sequence itself as success mark.
class DXPTPSequenceCanonEnableTethering : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
