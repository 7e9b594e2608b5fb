/*
 * Sends the single request 0x9154; an OK answer returns the sequence itself as a DXPTPSequence
 * pointer, anything else an empty result with the step's error.
 */
#include "DXPTPSequenceCanonAdjustAutoFocus.h"

DXPTPSequence::Result DXPTPSequenceCanonAdjustAutoFocus::executeWithDevice(platform::PtpTransport* device,
                                                                           platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    if (!runStep(DXPTPRequest::requestWithOperationCode(0x9154), device, error)) {
        return Result();
    }
    return Result(static_cast<DXPTPSequence*>(this));
}
