#include "DXPTPSequenceCanonGetLiveImage.h"

#include "DXGeneralMotionJPEGFrame.h"
#include "DXPTPCanonRequest.h"
#include "DXPTPResponse.h"

DXPTPSequence::Result DXPTPSequenceCanonGetLiveImage::executeWithDevice(platform::PtpTransport* device,
                                                                        platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    // A refused request leaves its error with the caller; the frame then holds no picture.
    auto response = executeRequest(DXPTPCanonRequest::requestCanonGetLiveViewData(), device, error);
    std::shared_ptr<DXGeneralMotionJPEGFrame> frame =
        DXGeneralMotionJPEGFrame::frameWithData(response ? response->inData() : QByteArray());
    return frame ? Result(frame) : Result();
}
