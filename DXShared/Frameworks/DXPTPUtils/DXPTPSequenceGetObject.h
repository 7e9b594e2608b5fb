#pragma once

#include "DXPTPSequence.h"

class DXPTPObject;
class DXPTPObjectInfo;

// Downloads the object an info stands for and hands it back with its info.
class DXPTPSequenceGetObject : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // None when no data came back; the download's error then tells why.
    std::shared_ptr<DXPTPObject> executeWithDevice(platform::PtpTransport* device,
                                                   const std::shared_ptr<DXPTPObjectInfo>& objectInfo,
                                                   platform::Error* error);
};
