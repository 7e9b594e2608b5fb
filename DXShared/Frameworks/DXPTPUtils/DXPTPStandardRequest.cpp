/*
 * Each builder picks a standard PTP operation code and passes its argument as the single first
 * parameter: 0x1005 GetStorageInfo, 0x1006 GetNumObjects, 0x1007 GetObjectHandles, 0x1008
 * GetObjectInfo, 0x1009 GetObject, 0x1015 and 0x1016 Get and SetDevicePropValue.
 */
#include "DXPTPStandardRequest.h"

#include "DXPTPDataContainer.h"

DXPTPRequest DXPTPStandardRequest::requestWithOpcode(uint16_t operationCode, uint32_t storageID) {
    // Works for any operation code with one parameter; the parameter need not be a storage ID.
    return requestWithOperationCode(operationCode, storageID);
}

DXPTPRequest DXPTPStandardRequest::requestGetStorageInfoForStorageID(uint32_t storageID) {
    return requestWithOperationCode(0x1005, storageID);
}

DXPTPRequest DXPTPStandardRequest::requestGetNumObjectsForStorageID(uint32_t storageID) {
    // Only the storage ID is sent as a parameter.
    return requestWithOperationCode(0x1006, storageID);
}

DXPTPRequest DXPTPStandardRequest::requestGetObjectHandlesForStorageID(uint32_t storageID) {
    return requestWithOperationCode(0x1007, storageID);
}

DXPTPRequest DXPTPStandardRequest::requestGetObjectInfoForHandle(uint32_t handle) {
    return requestWithOperationCode(0x1008, handle);
}

DXPTPRequest DXPTPStandardRequest::requestGetObjectForHandle(uint32_t handle) {
    return requestWithOperationCode(0x1009, handle);
}

DXPTPRequest DXPTPStandardRequest::requestGetDeviceProperty(uint16_t propertyCode) {
    return requestWithOperationCode(0x1015, propertyCode);
}

// GetDevicePropValue for property 0x5001, the standard battery-level property.
DXPTPRequest DXPTPStandardRequest::requestGetDeviceBatteryLevel() { return requestWithOperationCode(0x1015, 0x5001); }

DXPTPRequest DXPTPStandardRequest::requestSetDeviceProperty(uint16_t propertyCode, uint16_t value) {
    // The 16-bit property code widens to the 32-bit first parameter; the value travels in the data
    // phase, not as a parameter.
    DXPTPRequest request = requestWithOperationCode(0x1016, propertyCode);
    request.setOutData(DXPTPDataContainer::payloadForSetDevicePropertyWithValue(value));
    return request;
}
