#pragma once

#include "DXPTPSequenceCanon.h"
#include "DXPTPSequenceCaptureProtocol.h"

// Switches live view output to the computer and answers a new, not yet started frame grabber
// (std::shared_ptr<DXPTPLiveViewFrameGrabber>). The grabber has no re-enable sequence: a
// failed Canon frame is skipped.
class DXPTPSequenceCanonEnableLiveView : public DXPTPSequenceCanon, public DXPTPSequenceCaptureProtocol {
public:
    static constexpr uint16_t kLiveViewOutputProperty = 0xD1B0;

    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;

    // Stored only: live view does not depend on them.
    bool isAFDriveOn() const override { return m_isAFDriveOn; }
    void setIsAFDriveOn(bool on) override { m_isAFDriveOn = on; }
    bool isCapturingRawJpeg() const override { return m_isCapturingRawJpeg; }
    void setIsCapturingRawJpeg(bool on) override { m_isCapturingRawJpeg = on; }

private:
    bool m_isAFDriveOn = false;
    bool m_isCapturingRawJpeg = false;
};
