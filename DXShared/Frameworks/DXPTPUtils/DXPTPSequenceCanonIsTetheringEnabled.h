#pragma once

#include "DXPTPSequenceCanon.h"

// Asks whether the camera is in remote (tethered) mode: the result is a bool.
class DXPTPSequenceCanonIsTetheringEnabled : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
