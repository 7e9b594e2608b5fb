#pragma once

#include "DXPTPSequenceNikon.h"

// Hands the camera back in a clean state: live view off, and every picture still waiting in
// the camera's buffer fetched and dropped. The result is the sequence itself.
class DXPTPSequenceNikonCleanup : public DXPTPSequenceNikon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
