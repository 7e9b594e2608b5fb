/*
 * Declares the object download sequence; all three overloads end in the handle version, whose
 * result is a null QByteArray on failure.
 */
#pragma once

#include "DXPTPSequence.h"

// Forward declarations: only their handle accessors are used.
class DXPTPObjectInfo;
class DXICCameraItem;

// Downloads one object's bytes with GetObject.
class DXPTPSequenceGetObjectData : public DXPTPSequence {
public:
    using DXPTPSequence::executeWithDevice;
    // The bytes, null on failure.
    QByteArray executeWithDevice(platform::PtpTransport* device, uint32_t objectHandle, platform::Error* error);
    QByteArray executeWithDevice(platform::PtpTransport* device, const DXPTPObjectInfo& objectInfo,
                                 platform::Error* error);
    QByteArray executeWithDevice(platform::PtpTransport* device, const DXICCameraItem& cameraItem,
                                 platform::Error* error);
};
