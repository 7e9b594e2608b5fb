#pragma once

// Adopted by sequences the factory configures for capture and live view.
class DXPTPSequenceCaptureProtocol {
public:
    virtual ~DXPTPSequenceCaptureProtocol() = default;
    // Focus automatically before capturing or live view.
    virtual bool isAFDriveOn() const = 0;
    virtual void setIsAFDriveOn(bool on) = 0;
    // Each shot produces two objects, a RAW and a JPEG file.
    virtual bool isCapturingRawJpeg() const = 0;
    virtual void setIsCapturingRawJpeg(bool on) = 0;
};
