/*
 * Builds three Nikon vendor requests from fixed operation codes and parameters on top of the
 * standard request builder. Each call returns a new request by value.
 */
#include "DXPTPNikonRequest.h"

DXPTPRequest DXPTPNikonRequest::requestNikonMfDrive() {
    DXPTPRequest request = requestWithOperationCode(0x9204);
    request.commandContainer().setParameters({1, 2});
    return request;
}

DXPTPRequest DXPTPNikonRequest::requestNikonInitiateCapture() { return requestWithOperationCode(0x90C0, 0xFFFFFFFF); }

DXPTPRequest DXPTPNikonRequest::requestNikonReleaseCapture() {
    DXPTPRequest request = requestWithOperationCode(0x9207);
    request.commandContainer().setParameters({0xFFFFFFFF, 1});
    return request;
}
