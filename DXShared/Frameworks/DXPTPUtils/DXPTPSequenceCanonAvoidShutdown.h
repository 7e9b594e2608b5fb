#pragma once

#include "DXPTPSequenceCanon.h"

// Keeps the camera from switching itself off; the result is the response's data phase
// (QByteArray).
class DXPTPSequenceCanonAvoidShutdown : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
