#pragma once

#include "DXPTPSequenceNikon.h"

// Whether the camera focuses by itself (autofocus mode below 3); the result is a bool.
class DXPTPSequenceNikonIsAFDriveEnabled : public DXPTPSequenceNikon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
