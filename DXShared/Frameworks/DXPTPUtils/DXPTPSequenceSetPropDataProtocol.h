#pragma once

#include <cstdint>

// Adopted by property-setting sequences: the value they will write. Both are optional.
class DXPTPSequenceSetPropDataProtocol {
public:
    virtual ~DXPTPSequenceSetPropDataProtocol() = default;
    virtual void setPropertyValue(uint16_t) {}
    virtual void setPropertyBoolValue(bool) {}
};
