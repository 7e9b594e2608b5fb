#pragma once

#include "DXPTPSequenceGetPropData.h"

// Reads the battery level (property 0x5001): the result is an int, the value's first byte.
class DXPTPSequenceGetPropBatteryLevel : public DXPTPSequenceGetPropData {
public:
    using DXPTPSequenceGetPropData::executeWithDevice;
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
