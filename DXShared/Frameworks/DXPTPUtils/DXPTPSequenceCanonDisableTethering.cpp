/*
 * Sends three requests in order and returns the sequence itself only when all of them answer OK.
 */
#include "DXPTPSequenceCanonDisableTethering.h"

#include "DXPTPCanonRequest.h"

DXPTPSequence::Result DXPTPSequenceCanonDisableTethering::executeWithDevice(platform::PtpTransport* device,
                                                                            platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // The && chain stops at the first failing step: later requests are not sent, and error holds
    // that step's error. These are the last three steps of the cleanup, which carries on past
    // failures instead.
    const bool done = runStep(DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(
                                  DXPTPCanonRequest::devicePropertyExDataWithValue(2, 0xD11C)),
                              device, error)
                      && runStep(DXPTPCanonRequest::requestCanonSetEventMode(0), device, error)
                      && runStep(DXPTPCanonRequest::requestCanonSetRemoteMode(0), device, error);
    return done ? Result(static_cast<DXPTPSequence*>(this)) : Result();
}
