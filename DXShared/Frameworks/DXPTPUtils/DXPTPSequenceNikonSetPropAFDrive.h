#pragma once

#include "DXPTPSequenceNikon.h"
#include "DXPTPSequenceSetPropDataProtocol.h"

// Writes the autofocus mode; the result is the response's data phase (as a rule empty).
// An answer of 0x200F (access denied) counts as success as well.
class DXPTPSequenceNikonSetPropAFDrive : public DXPTPSequenceNikon, public DXPTPSequenceSetPropDataProtocol {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;

    uint16_t propertyValue() const { return m_propertyValue; }
    void setPropertyValue(uint16_t value) override { m_propertyValue = value; }
    // Autofocus on writes 2 (single-servo), off writes 4 (manual).
    void setPropertyBoolValue(bool on) override { m_propertyValue = on ? 2 : 4; }

private:
    uint16_t m_propertyValue = 0;
};
