#pragma once

#include "DXPTPSequenceNikon.h"

// Fetches one live-view frame; the result is a std::shared_ptr<DXGeneralMotionJPEGFrame>. A
// failed fetch is tried once more after the camera is ready again; a camera that then answers
// 0xA00B has stopped live view (error 9002).
class DXPTPSequenceNikonGetLiveImage : public DXPTPSequenceNikon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
