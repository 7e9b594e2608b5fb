/*
 * Sends request 0x911D and returns a copy of the answer's data phase as a QByteArray; a missing or
 * non-OK answer gives an empty result with the step's error.
 */
#include "DXPTPSequenceCanonAvoidShutdown.h"

#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonAvoidShutdown::executeWithDevice(platform::PtpTransport* device,
                                                                         platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    std::shared_ptr<DXPTPResponse> response;
    if (!runStep(DXPTPRequest::requestWithOperationCode(0x911D), device, error, &response)) {
        return Result();
    }
    return Result(QByteArray(response->inData()));
}
