#pragma once
// A still picture behind or in front of every frame (role 7). Its media holds the picture
// once; its shadow track repeats the picture over the whole movie, one frame longer than the
// capture track, whatever its offset or loop setting.
#include "FWTVideoTrack.h"

class FWTImageTrack : public FWTVideoTrack {
    Q_OBJECT
public:
    FWTImageTrack();

    // The movie's duration in seconds.
    double duration() override;
    void captureTrackEditedNotification() override { updateShadowTrack(); }
    // The picture is the same throughout: every request answers the first frame's thumbnail.
    std::shared_ptr<DXImage> thumbnailAtFrame(int, bool renderIfMissing) override {
        return FWTVideoTrack::thumbnailAtFrame(1, renderIfMissing);
    }
    std::shared_ptr<DXImage> thumbnailAtTime(double, bool renderIfMissing) override {
        return FWTVideoTrack::thumbnailAtFrame(1, renderIfMissing);
    }
    // The picture repeated from time 0 to the movie's duration + 100 in a new track of
    // `movie`; null on failure. Cropping and offset do not apply to a still picture.
    moviekit::Track* addShadowTrackToMovie(moviekit::Movie* movie, bool cropToMovieDuration, bool copyData,
                                           int16_t qtLayer, bool setGraphicsMode, bool addOffset) override;
};
