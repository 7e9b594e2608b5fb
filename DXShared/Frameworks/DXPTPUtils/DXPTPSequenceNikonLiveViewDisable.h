#pragma once

#include "DXPTPSequenceNikon.h"

// Switches live view off; the result is the sequence itself.
class DXPTPSequenceNikonLiveViewDisable : public DXPTPSequenceNikon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
