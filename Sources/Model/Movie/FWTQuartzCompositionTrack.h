#pragma once
// A composition track: shows its shadow movie one frame ahead, with 10 thumbnails per movie
// frame. No role's class table names it, so no import makes one.
#include "FWTVideoTrack.h"

class FWTQuartzCompositionTrack : public FWTVideoTrack {
    Q_OBJECT
public:
    FWTQuartzCompositionTrack();

    void postTrackImport() override { setShadowMovieIsOneFrameAhead(true); }
    void captureTrackEditedNotification() override { updateShadowTrack(); }
    int thumbnailsFramerateFactor() const override { return 10; }
};
