/*
 * Writes the value 3 to the live view output property and, when the camera answers OK, returns a
 * new frame grabber as a std::shared_ptr<DXPTPLiveViewFrameGrabber> instead of the sequence
 * itself.
 */
#include "DXPTPSequenceCanonEnableLiveView.h"

#include "DXPTPCanonRequest.h"
#include "DXPTPLiveViewFrameGrabber.h"
#include "DXPTPSequenceCanonGetLiveImage.h"

DXPTPSequence::Result DXPTPSequenceCanonEnableLiveView::executeWithDevice(platform::PtpTransport* device,
                                                                          platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    const QByteArray on = DXPTPCanonRequest::devicePropertyExDataWithValue(3, kLiveViewOutputProperty);
    if (!runStep(DXPTPCanonRequest::requestCanonSetDevicePropertyExWithData(on), device, error)) {
        return Result();
    }
    // The grabber gets its own live-image sequence, which shares this sequence's device info and
    // clock, so its requests keep the same time-outs.
    auto getImage = std::make_shared<DXPTPSequenceCanonGetLiveImage>();
    getImage->setDeviceInfo(deviceInfo());
    getImage->setClock(clock());
    auto grabber = std::make_shared<DXPTPLiveViewFrameGrabber>(device, deviceInfo(), getImage, nullptr);
    return Result(grabber);
}
