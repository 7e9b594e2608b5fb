#pragma once

#include "DXPTPStandardRequest.h"

// Builders of Canon's vendor requests.
class DXPTPCanonRequest : public DXPTPStandardRequest {
public:
    DXPTPCanonRequest() = delete;

    static DXPTPRequest requestCanonGetRemoteMode();
    static DXPTPRequest requestCanonSetRemoteMode(uint16_t mode);
    static DXPTPRequest requestCanonSetEventMode(uint16_t mode);
    static DXPTPRequest requestCanonSetDevicePropertyExWithData(const QByteArray& data);
    static DXPTPRequest requestCanonGetLiveViewData();
    static DXPTPRequest requestCanonGetObjectInfoForHandle(uint32_t handle);
    static DXPTPRequest requestCanonGetObjectForHandle(uint32_t handle);
    static DXPTPRequest requestCanonGetPartitialObjectForHandle(uint32_t handle, uint32_t offset, uint32_t length);
    static DXPTPRequest requestCanonDeleteObjectForHandle(uint32_t handle);
    static DXPTPRequest requestCanonSetPCHDDCapacity();
    static DXPTPRequest requestCanonRequestDevicePropertyValue(uint16_t propertyCode);

    // The data phase of the extended property setting for one property: uint32 12, uint32
    // property code, uint32 value.
    static QByteArray devicePropertyExDataWithValue(uint16_t value, uint16_t propertyCode);
};
