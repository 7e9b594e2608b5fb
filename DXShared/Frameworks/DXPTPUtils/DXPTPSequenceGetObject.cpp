/*
 * Downloads an object's bytes through a nested DXPTPSequenceGetObjectData and wraps them with
 * objectInfo into a DXPTPObject that carries this sequence's device info.
 */
#include "DXPTPSequenceGetObject.h"

#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPSequenceGetObjectData.h"

std::shared_ptr<DXPTPObject>
DXPTPSequenceGetObject::executeWithDevice(platform::PtpTransport* device,
                                          const std::shared_ptr<DXPTPObjectInfo>& objectInfo, platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // A null info is a caller error: no request is sent and the parameter-missing error is set.
    if (!objectInfo) {
        platform::setError(error, DXPTPSequenceErrors::errorFromSequenceExecution());
        return nullptr;
    }
    DXPTPSequenceGetObjectData download;
    const QByteArray data =
        runNested(download, [&] { return download.executeWithDevice(device, objectInfo->handle(), error); });
    auto object = DXPTPObject::objectWithData(data, objectInfo);
    if (object) {
        object->setDeviceInfo(deviceInfo());
    }
    return object;
}
