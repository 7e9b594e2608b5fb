#pragma once

#include "DXPTPSequenceCanon.h"

// Fetches the camera's event list; the result is its bytes (QByteArray), for a
// DXPTPCanonEventHandler.
class DXPTPSequenceCanonGetEvent : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
