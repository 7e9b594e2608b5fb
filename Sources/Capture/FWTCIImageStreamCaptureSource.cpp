/*
 * Stores a stream frame without touching the preview. It also computes the shortest time-lapse
 * interval, either from the live-recording limit or from the measured capture time.
 */
#include "FWTCIImageStreamCaptureSource.h"

#include "FWTCaptureSourceDelegate.h"
#include "FWTTimelapseController.h"

#include "UserDefaults.h"

void FWTCIImageStreamCaptureSource::setUnprocessedCaptureFrame(const imaging::Image& image) {
    if (!image.isSameRecipe(storedFrame()))
        storeFrame(image);
}

double FWTCIImageStreamCaptureSource::minTimeLapseInterval() const { return minTimeLapseIntervalFor(*this); }

// Live recording gives 3 × the maximum recording time. Otherwise it is 1.2 × the average capture
// time, for example 0.5 giving 0.6. A negative average falls back to the user default. A result of
// 0 or less becomes 0.1.
double FWTCIImageStreamCaptureSource::minTimeLapseIntervalFor(const FWTCaptureSource& source) {
    FWTCaptureSourceDelegate* delegate = source.captureDelegate();
    double v = 0;
    if (delegate && delegate->isLiveRecordingMode()) {
        v = 3 * delegate->maxRecordingTime();
    } else {
        v = 1.2 * source.averageCaptureTime();
        if (v < 0)
            v = platform::UserDefaults::standardUserDefaults().doubleForKey(FWTTimelapseMinimumIntervalKey);
    }
    return v > 0 ? v : 0.1;
}
