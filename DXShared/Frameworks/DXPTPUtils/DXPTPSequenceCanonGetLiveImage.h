#pragma once

#include "DXPTPSequenceCanon.h"

// Fetches one live-view frame; the result is a std::shared_ptr<DXGeneralMotionJPEGFrame>.
class DXPTPSequenceCanonGetLiveImage : public DXPTPSequenceCanon {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;
};
