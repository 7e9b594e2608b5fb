#pragma once

#include "DXPTPSequenceCanon.h"

// Switches live view output off; the result is the sequence itself.
class DXPTPSequenceCanonDisableLiveView : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
