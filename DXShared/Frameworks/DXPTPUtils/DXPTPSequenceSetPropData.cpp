/*
 * Sends one SetDevicePropValue and answers the data phase of an OK reply; any other reply gives a
 * null array, with the transport error, if any, left in error.
 */
#include "DXPTPSequenceSetPropData.h"

#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"

QByteArray DXPTPSequenceSetPropData::executeWithDevice(platform::PtpTransport* device, uint16_t propertyCode,
                                                       uint16_t value, platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    auto response = executeRequest(DXPTPStandardRequest::requestSetDeviceProperty(propertyCode, value), device, error);
    if (response && response->responseCode() == 0x2001) {
        return response->inData();
    }
    return QByteArray();
}
