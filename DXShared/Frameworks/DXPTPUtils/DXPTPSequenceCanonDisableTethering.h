#pragma once

#include "DXPTPSequenceCanon.h"

// Switches the camera out of remote mode; the result is the sequence itself as success mark.
class DXPTPSequenceCanonDisableTethering : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
