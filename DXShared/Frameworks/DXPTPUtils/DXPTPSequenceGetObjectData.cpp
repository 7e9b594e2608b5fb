/*
 * Fetches an object's bytes with a GetObject request by handle; the info and camera-item overloads
 * only pull out the handle and forward.
 */
#include "DXPTPSequenceGetObjectData.h"

#include "DXICCameraItem.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"

QByteArray DXPTPSequenceGetObjectData::executeWithDevice(platform::PtpTransport* device, uint32_t objectHandle,
                                                         platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // Transport errors go to a local error first, so stepError can build the caller's error from
    // both the response and the transport error.
    platform::Error engineError;
    auto response = executeRequest(DXPTPStandardRequest::requestGetObjectForHandle(objectHandle), device, &engineError);
    // Only response code 0x2001 yields data; no response or any other code gives a null array.
    if (response && response->responseCode() == 0x2001) {
        return response->inData();
    }
    platform::setError(error, stepError(response, engineError));
    return QByteArray();
}

QByteArray DXPTPSequenceGetObjectData::executeWithDevice(platform::PtpTransport* device,
                                                         const DXPTPObjectInfo& objectInfo, platform::Error* error) {
    return executeWithDevice(device, objectInfo.handle(), error);
}

QByteArray DXPTPSequenceGetObjectData::executeWithDevice(platform::PtpTransport* device,
                                                         const DXICCameraItem& cameraItem, platform::Error* error) {
    return executeWithDevice(device, cameraItem.ptpObjectHandle(), error);
}
