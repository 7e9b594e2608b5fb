#pragma once

#include "DXPTPRequest.h"

// Builders of the standard PTP requests the library sends. Every parameter goes out as
// uint32.
class DXPTPStandardRequest : public DXPTPRequest {
public:
    DXPTPStandardRequest() = delete;

    static DXPTPRequest requestWithOpcode(uint16_t operationCode, uint32_t storageID);
    static DXPTPRequest requestGetStorageInfoForStorageID(uint32_t storageID);
    static DXPTPRequest requestGetNumObjectsForStorageID(uint32_t storageID);
    static DXPTPRequest requestGetObjectHandlesForStorageID(uint32_t storageID);
    static DXPTPRequest requestGetObjectInfoForHandle(uint32_t handle);
    static DXPTPRequest requestGetObjectForHandle(uint32_t handle);
    static DXPTPRequest requestGetDeviceProperty(uint16_t propertyCode);
    static DXPTPRequest requestGetDeviceBatteryLevel();
    // SetDevicePropValue with the value's two bytes as data phase.
    static DXPTPRequest requestSetDeviceProperty(uint16_t propertyCode, uint16_t value);
};
