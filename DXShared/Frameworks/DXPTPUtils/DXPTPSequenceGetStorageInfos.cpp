/*
 * Lists the camera's storages in two rounds of requests: GetStorageIDs (0x1004) for the IDs, then
 * one GetStorageInfo per ID whose logical part is not 0. Each info that decodes is stamped with
 * its ID and appended, so the list keeps the camera's order of IDs.
 */
#include "DXPTPSequenceGetStorageInfos.h"

#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"
#include "DXPTPStorageIDArray.h"
#include "DXPTPStorageInfo.h"

DXPTPSequence::Result DXPTPSequenceGetStorageInfos::executeWithDevice(platform::PtpTransport* device,
                                                                      platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    auto response = executeRequest(DXPTPRequest::requestWithOperationCode(0x1004), device, error);
    std::shared_ptr<DXPTPStorageIDArray> ids;
    // Only an OK (0x2001) answer is decoded; any other answer without a transport error leaves ids
    // empty, which gives an empty list as success.
    if (response && response->responseCode() == 0x2001) {
        ids = DXPTPDataWrapper::wrapperWithResponse<DXPTPStorageIDArray>(response.get());
    }
    if (error && !error->isNull()) {
        return Result();
    }
    StorageInfos infos;
    if (!ids) {
        return infos;
    }
    for (uint32_t storageID : ids->storageIDs()) {
        // A storage whose logical part is 0 has no medium to list.
        if ((storageID & 0xFFFF) == 0) {
            continue;
        }
        auto infoResponse =
            executeRequest(DXPTPStandardRequest::requestGetStorageInfoForStorageID(storageID), device, error);
        // A storage whose info request fails or does not decode is left out, and the loop goes on
        // with the next ID.
        if (infoResponse && infoResponse->responseCode() == 0x2001) {
            auto info = DXPTPDataWrapper::wrapperWithResponse<DXPTPStorageInfo>(infoResponse.get());
            if (info) {
                info->setStorageID(storageID);
                infos.append(info);
            }
        }
    }
    return infos;
}
