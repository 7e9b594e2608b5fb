/*
 * Sends Canon operation 0x9116 and returns the raw data phase as a QByteArray, after clearing the
 * caller's error; a failed step gives an empty Result.
 */
#include "DXPTPSequenceCanonGetEvent.h"

#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonGetEvent::executeWithDevice(platform::PtpTransport* device,
                                                                    platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    std::shared_ptr<DXPTPResponse> response;
    if (!runStep(DXPTPRequest::requestWithOperationCode(0x9116), device, error, &response)) {
        return Result();
    }
    return Result(QByteArray(response->inData()));
}
