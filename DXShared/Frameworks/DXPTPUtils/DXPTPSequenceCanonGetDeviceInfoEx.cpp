/*
 * Sends Canon operation 0x9108 and parses its data into a DXPTPCanonDeviceInfoEx, which then
 * carries this sequence's device info.
 */
#include "DXPTPSequenceCanonGetDeviceInfoEx.h"

#include "DXPTPCanonDeviceInfoEx.h"
#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonGetDeviceInfoEx::executeWithDevice(platform::PtpTransport* device,
                                                                           platform::Error* error) {
    std::shared_ptr<DXPTPResponse> response;
    if (!runStep(DXPTPRequest::requestWithOperationCode(0x9108), device, error, &response)) {
        return Result();
    }
    auto info = DXPTPDataWrapper::wrapperWithResponse<DXPTPCanonDeviceInfoEx>(response.get());
    // Data that does not parse counts as a failed sequence and sets the parameter-missing error.
    if (!info) {
        platform::setError(error, DXPTPSequenceErrors::errorFromSequenceExecution());
        return Result();
    }
    info->setDeviceInfo(deviceInfo());
    return info;
}
