#pragma once

#include "DXPTPSequenceCaptureProtocol.h"
#include "DXPTPSequenceNikon.h"

class DXPTPObject;

// Takes a picture and downloads it; the result is a std::shared_ptr<DXPTPObject> (with RAW +
// JPEG the second object the camera announced). With autofocus the camera focuses and
// releases in one operation; without, autofocus is switched off for the release and back on.
class DXPTPSequenceNikonCapture : public DXPTPSequenceNikon, public DXPTPSequenceCaptureProtocol {
public:
    Result executeWithDevice(platform::PtpTransport* device, platform::Error* error) override;

    bool isAFDriveOn() const override { return m_isAFDriveOn; }
    void setIsAFDriveOn(bool on) override { m_isAFDriveOn = on; }
    bool isCapturingRawJpeg() const override { return m_isCapturingRawJpeg; }
    void setIsCapturingRawJpeg(bool on) override { m_isCapturingRawJpeg = on; }

private:
    bool captureWithAF(platform::PtpTransport* device, platform::Error* error);
    bool captureWithMF(platform::PtpTransport* device, platform::Error* error);

    bool m_isAFDriveOn = false;
    bool m_isCapturingRawJpeg = false;
};
