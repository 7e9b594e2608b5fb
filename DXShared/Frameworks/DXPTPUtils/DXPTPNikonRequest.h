/*
 * Declares a class with only static builders; its constructor is deleted, so no instance can be
 * created.
 */
#pragma once

#include "DXPTPStandardRequest.h"

// Builders of Nikon's vendor requests.
class DXPTPNikonRequest : public DXPTPStandardRequest {
public:
    DXPTPNikonRequest() = delete;

    static DXPTPRequest requestNikonMfDrive();
    static DXPTPRequest requestNikonInitiateCapture();
    static DXPTPRequest requestNikonReleaseCapture();
};
