/*
 * Sends GetObjectInfo for a handle and parses the response into a DXPTPObjectInfo, then stores the
 * handle in it so later downloads can use objectInfo->handle().
 */
#include "DXPTPSequenceGetObjectInfo.h"

#include "DXPTPObjectInfo.h"
#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"

std::shared_ptr<DXPTPObjectInfo> DXPTPSequenceGetObjectInfo::executeWithDevice(platform::PtpTransport* device,
                                                                               uint32_t objectHandle,
                                                                               platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    auto response = executeRequest(DXPTPStandardRequest::requestGetObjectInfoForHandle(objectHandle), device, error);
    // The response code is not checked here; the info is null only when wrapperWithResponse gives
    // none.
    auto info = DXPTPDataWrapper::wrapperWithResponse<DXPTPObjectInfo>(response.get());
    if (info) {
        info->setHandle(objectHandle);
    }
    return info;
}
