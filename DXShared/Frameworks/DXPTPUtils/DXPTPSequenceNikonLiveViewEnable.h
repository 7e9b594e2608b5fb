#pragma once

#include "DXPTPSequenceCaptureProtocol.h"
#include "DXPTPSequenceNikon.h"

// Switches live view on (focusing first with autofocus) and answers a new, not yet started
// frame grabber (std::shared_ptr<DXPTPLiveViewFrameGrabber>) that fetches the frames and
// switches live view on again with a sequence of this class when a frame fails.
class DXPTPSequenceNikonLiveViewEnable : public DXPTPSequenceNikon, public DXPTPSequenceCaptureProtocol {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;

    bool isAFDriveOn() const override { return m_isAFDriveOn; }
    void setIsAFDriveOn(bool on) override { m_isAFDriveOn = on; }
    // Stored only: live view does not depend on it.
    bool isCapturingRawJpeg() const override { return m_isCapturingRawJpeg; }
    void setIsCapturingRawJpeg(bool on) override { m_isCapturingRawJpeg = on; }

private:
    bool m_isAFDriveOn = false;
    bool m_isCapturingRawJpeg = false;
};
