#pragma once

#include "DXPTPSequenceNikon.h"

// Runs the camera's autofocus while live view is on; the result is the sequence itself.
class DXPTPSequenceNikonLiveViewAdjustFocus : public DXPTPSequenceNikon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
