/*
 * Turns one storage into a folder tree: GetObjectHandles for the storage's ID, then one nested
 * object-info sequence per handle, and the collected infos go to
 * DXICCameraItem::compositeFromObjectInfos to be assembled into folders.
 */
#include "DXPTPSequenceGetStorageObjectInfos.h"

#include "DXICCameraFolder.h"
#include "DXPTPObjectHandleArray.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPResponse.h"
#include "DXPTPSequenceGetObjectInfo.h"
#include "DXPTPStandardRequest.h"
#include "DXPTPStorageInfo.h"

std::shared_ptr<DXICCameraFolder>
DXPTPSequenceGetStorageObjectInfos::executeWithDevice(platform::PtpTransport* device,
                                                      const DXPTPStorageInfo& storageInfo, platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    auto response = executeRequest(DXPTPStandardRequest::requestGetObjectHandlesForStorageID(storageInfo.storageID()),
                                   device, error);
    auto handles = DXPTPDataWrapper::wrapperWithResponse<DXPTPObjectHandleArray>(response.get());
    // A transport error or an answer that does not decode as a handle array ends the sequence with
    // no folder.
    if ((error && !error->isNull()) || !handles) {
        return nullptr;
    }
    QList<std::shared_ptr<DXPTPObjectInfo>> infos;
    for (uint32_t handle : handles->objectHandles()) {
        DXPTPSequenceGetObjectInfo getInfo;
        auto info = runNested(getInfo, [&] { return getInfo.executeWithDevice(device, handle, error); });
        // Handles whose info does not come back are skipped, so the tree holds only the objects
        // that were read.
        if (info) {
            infos.append(info);
        }
    }
    return DXICCameraItem::compositeFromObjectInfos(infos);
}
