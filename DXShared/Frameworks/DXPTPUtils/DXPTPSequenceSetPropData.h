#pragma once

#include "DXPTPSequence.h"

// Writes one 16-bit device property value with SetDevicePropValue.
class DXPTPSequenceSetPropData : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // The response's data phase (as a rule empty) when the camera took the value, else null.
    QByteArray executeWithDevice(platform::PtpTransport* device, uint16_t propertyCode, uint16_t value,
                                 platform::Error* error);
};
