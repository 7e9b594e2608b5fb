/*
 * Writes m_propertyValue to the autofocus mode property in one SetDevicePropValue request, with no
 * ready wait before or after.
 */
#include "DXPTPSequenceNikonSetPropAFDrive.h"

#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"

DXPTPSequence::Result DXPTPSequenceNikonSetPropAFDrive::executeWithDevice(platform::PtpTransport* device,
                                                                          platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    platform::Error failure;
    auto response = executeRequest(
        DXPTPStandardRequest::requestSetDeviceProperty(kAutofocusModeProperty, m_propertyValue), device, &failure);
    const uint16_t code = response ? response->responseCode() : 0;
    // A non-zero code means a response exists, so inData is read only in this branch.
    if (code == 0x2001 || code == 0x200F) {
        return Result(response->inData());
    }
    platform::setError(error, failure);
    return Result();
}
