/*
 * Runs the autofocus drive between two ready waits; the chain stops at the first failing step,
 * whose error goes to the caller, and success answers this sequence.
 */
#include "DXPTPSequenceNikonLiveViewAdjustFocus.h"

DXPTPSequence::Result DXPTPSequenceNikonLiveViewAdjustFocus::executeWithDevice(platform::PtpTransport* device,
                                                                               platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    platform::Error failure;
    if (!waitUntilDeviceIsReady(device, &failure)
        || !send(DXPTPRequest::requestWithOperationCode(kAFDrive), device, &failure)
        || !waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    return Result(static_cast<DXPTPSequence*>(this));
}
