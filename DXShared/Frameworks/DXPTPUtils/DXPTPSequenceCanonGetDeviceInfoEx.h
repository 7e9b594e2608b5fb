#pragma once

#include "DXPTPSequenceCanon.h"

// Reads Canon's extended device info: the result is a std::shared_ptr<DXPTPCanonDeviceInfoEx>.
class DXPTPSequenceCanonGetDeviceInfoEx : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
