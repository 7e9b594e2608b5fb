/*
 * Fetches one live-view frame with a single retry: after a failed GetLiveViewImage the camera is
 * waited for and asked once more. Only an OK answer's data phase is decoded into a frame.
 */
#include "DXPTPSequenceNikonGetLiveImage.h"

#include "DXGeneralMotionJPEGFrame.h"
#include "DXPTPResponse.h"

namespace {
constexpr uint16_t kLiveViewNotActive = 0xA00B;
constexpr int kLivePreviewsTimedOut = 9002;
} // namespace

DXPTPSequence::Result DXPTPSequenceNikonGetLiveImage::executeWithDevice(platform::PtpTransport* device,
                                                                        platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    platform::Error failure;
    if (!waitUntilDeviceIsReady(device, &failure)) {
        platform::setError(error, failure);
        return Result();
    }
    std::shared_ptr<DXPTPResponse> response;
    if (!send(DXPTPRequest::requestWithOperationCode(kGetLiveViewImage), device, &failure, &response)) {
        if (!waitUntilDeviceIsReady(device, &failure)) {
            platform::setError(error, failure);
            return Result();
        }
        if (!send(DXPTPRequest::requestWithOperationCode(kGetLiveViewImage), device, &failure, &response)) {
            // 0xA00B on the second try is reported as error 9002 in the sequence error domain
            // instead of the transport error.
            if (response && response->responseCode() == kLiveViewNotActive) {
                failure = platform::Error::withDescription(kDXPTPSequenceErrorDomain, kLivePreviewsTimedOut,
                                                           QStringLiteral("Live previews timed out"));
            }
            platform::setError(error, failure);
            return Result();
        }
        // The second try brought a frame: use it.
    }
    // send returned true, so response is set and OK here; data that does not decode to a frame
    // gives an empty result with no error.
    std::shared_ptr<DXGeneralMotionJPEGFrame> frame = DXGeneralMotionJPEGFrame::frameWithData(response->inData());
    return frame ? Result(frame) : Result();
}
