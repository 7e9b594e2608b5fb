/*
 * Reads the Canon remote mode and reports true only when the response carries exactly one
 * parameter whose low 16 bits equal 1.
 */
#include "DXPTPSequenceCanonIsTetheringEnabled.h"

#include "DXPTPCanonRequest.h"
#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonIsTetheringEnabled::executeWithDevice(platform::PtpTransport* device,
                                                                              platform::Error* error) {
    std::shared_ptr<DXPTPResponse> response;
    if (!runStep(DXPTPCanonRequest::requestCanonGetRemoteMode(), device, error, &response)) {
        return Result();
    }
    const auto& container = response->responseContainer();
    // Example: a parameter of 0x00010001 masks to 1 and counts as enabled; two parameters, or
    // none, give false.
    const bool enabled =
        container && container->parameters().size() == 1 && (container->parameterAtIndex(0) & 0xFFFF) == 1;
    return Result(enabled);
}
