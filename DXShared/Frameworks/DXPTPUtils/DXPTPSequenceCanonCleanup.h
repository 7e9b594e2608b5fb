#pragma once

#include "DXPTPSequenceCanon.h"

// Hands the camera back to itself: live view off, pictures to its card, no event reports, no
// remote mode. Every step is tried whatever the one before answered, and the result is always
// true: a camera being unplugged must not stop the others.
class DXPTPSequenceCanonCleanup : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
