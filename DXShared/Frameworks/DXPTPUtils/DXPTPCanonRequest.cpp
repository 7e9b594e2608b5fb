/*
 * Static builders for vendor operation requests: each starts from requestWithOperationCode() with
 * a fixed operation code and either passes one parameter through it, sets several parameters on
 * the command container, or attaches an outgoing data phase. Arguments are passed on without range
 * checks.
 */
#include "DXPTPCanonRequest.h"

#include "DXPTPDataContainer.h"

DXPTPRequest DXPTPCanonRequest::requestCanonGetRemoteMode() { return requestWithOperationCode(0x9113); }

DXPTPRequest DXPTPCanonRequest::requestCanonSetRemoteMode(uint16_t mode) {
    return requestWithOperationCode(0x9114, mode);
}

DXPTPRequest DXPTPCanonRequest::requestCanonSetEventMode(uint16_t mode) {
    return requestWithOperationCode(0x9115, mode);
}

DXPTPRequest DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(const QByteArray& data) {
    DXPTPRequest request = requestWithOperationCode(0x9110);
    // No parameters; the property and value travel in the data phase, such as bytes from
    // devicePropertyExDataWithValue().
    request.setOutData(data);
    return request;
}

DXPTPRequest DXPTPCanonRequest::requestCanonGetLiveViewData() { return requestWithOperationCode(0x9153, 0x100000); }

DXPTPRequest DXPTPCanonRequest::requestCanonGetObjectInfoForHandle(uint32_t handle) {
    return requestWithOperationCode(0x9103, handle);
}

DXPTPRequest DXPTPCanonRequest::requestCanonGetObjectForHandle(uint32_t handle) {
    return requestWithOperationCode(0x9104, handle);
}

DXPTPRequest DXPTPCanonRequest::requestCanonGetPartitialObjectForHandle(uint32_t handle, uint32_t offset,
                                                                        uint32_t length) {
    DXPTPRequest request = requestWithOperationCode(0x9107);
    // Set directly as the three operation parameters, in the order handle, offset, length.
    request.commandContainer().setParameters({handle, offset, length});
    return request;
}

DXPTPRequest DXPTPCanonRequest::requestCanonDeleteObjectForHandle(uint32_t handle) {
    return requestWithOperationCode(0x9105, handle);
}

DXPTPRequest DXPTPCanonRequest::requestCanonSetPCHDDCapacity() {
    DXPTPRequest request = requestWithOperationCode(0x911A);
    request.commandContainer().setParameters({5000000, 4096, 1});
    return request;
}

DXPTPRequest DXPTPCanonRequest::requestCanonRequestDevicePropertyValue(uint16_t propertyCode) {
    return requestWithOperationCode(0x9127, propertyCode);
}

// The argument order is value then code, the reverse of the payload, whose key is the code.
QByteArray DXPTPCanonRequest::devicePropertyExDataWithValue(uint16_t value, uint16_t propertyCode) {
    return DXPTPDataContainer::payloadForUInt32Keys({propertyCode}, {value});
}
