/*
 * Puts a Canon camera into tethered operation with four requests sent strictly in order: remote
 * mode 1, event mode 2, extended property 0xD11C set to 4, then the computer's storage capacity.
 */
#include "DXPTPSequenceCanonEnableTethering.h"

#include "DXPTPCanonRequest.h"

DXPTPSequence::Result DXPTPSequenceCanonEnableTethering::executeWithDevice(platform::PtpTransport* device,
                                                                           platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // The && chain stops at the first step that runStep reports as failed, so later steps are
    // never sent and the Result stays empty.
    const bool done = runStep(DXPTPCanonRequest::requestCanonSetRemoteMode(1), device, error)
                      && runStep(DXPTPCanonRequest::requestCanonSetEventMode(2), device, error)
                      && runStep(DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(
                                     DXPTPCanonRequest::devicePropertyExDataWithValue(4, 0xD11C)),
                                 device, error)
                      && runStep(DXPTPCanonRequest::requestCanonSetPCHDDCapacity(), device, error);
    return done ? Result(static_cast<DXPTPSequence*>(this)) : Result();
}
