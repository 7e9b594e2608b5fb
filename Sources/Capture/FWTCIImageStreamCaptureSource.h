#pragma once
// The base of sources that deliver a continuous stream of frames (video devices, screen
// areas, generated pictures): they can always capture and time-lapse (the current frame is
// taken), their pictures can be re-oriented, a capture times out after one second, and their
// minimum time-lapse interval follows the measured capture time. Storing the raw frame is a
// plain store: a stream source stores a frame only when a capture takes it.
#include "FWTCIImageCaptureSource.h"

class FWTCIImageStreamCaptureSource : public FWTCIImageCaptureSource {
    Q_OBJECT
public:
    using FWTCIImageCaptureSource::FWTCIImageCaptureSource;

    bool canCapture() const override { return true; }
    QString captureBeginSound() const override { return QStringLiteral("CaptureStart"); }
    QString captureEndSound() const override { return QStringLiteral("CaptureEnd"); }
    QString captureFailedSound() const override { return QStringLiteral("CaptureZonk"); }
    double captureTimeout() const override { return 1.0; }
    void setUnprocessedCaptureFrame(const imaging::Image& image) override;
    bool canTimeLapseCapture() const override { return true; }
    QString timeLapseSound() const override { return QStringLiteral("CaptureBeep"); }
    QString timeLapseFailedSound() const override { return QStringLiteral("CaptureZonk"); }
    double minTimeLapseInterval() const override;
    // The interval above for any source that measures its captures (the remote camera too).
    static double minTimeLapseIntervalFor(const FWTCaptureSource& source);
    bool isDeviceOrientationSupported() const override { return true; }
};
