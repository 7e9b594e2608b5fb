/*
 * Writes the value 0 to the live view output property in one extended property request; an OK
 * answer returns the sequence itself, anything else an empty result with the step's error.
 */
#include "DXPTPSequenceCanonDisableLiveView.h"

#include "DXPTPCanonRequest.h"
#include "DXPTPSequenceCanonEnableLiveView.h"

DXPTPSequence::Result DXPTPSequenceCanonDisableLiveView::executeWithDevice(platform::PtpTransport* device,
                                                                           platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // Using EnableLiveView's property constant keeps switching on and off on the same property.
    const QByteArray off =
        DXPTPCanonRequest::devicePropertyExDataWithValue(0, DXPTPSequenceCanonEnableLiveView::kLiveViewOutputProperty);
    if (!runStep(DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(off), device, error)) {
        return Result();
    }
    return Result(static_cast<DXPTPSequence*>(this));
}
