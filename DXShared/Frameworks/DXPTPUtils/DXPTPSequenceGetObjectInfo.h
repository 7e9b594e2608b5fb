#pragma once

#include "DXPTPSequence.h"

class DXPTPObjectInfo;

// Reads one object's info with GetObjectInfo.
class DXPTPSequenceGetObjectInfo : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // The info with its handle set; none when no usable data came back.
    std::shared_ptr<DXPTPObjectInfo> executeWithDevice(platform::PtpTransport* device, uint32_t objectHandle,
                                                       platform::Error* error);
};
