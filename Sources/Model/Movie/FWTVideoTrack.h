#pragma once
// The base of the visual tracks. Thumbnails (the per-track render thread and its image store)
// are the thumbnail work's; the hooks the editing code calls are here so that capture and
// editing tell the thumbnails what changed once they exist.
#include "FWTMovieTrack.h"

class FWTVideoTrack : public FWTMovieTrack {
    Q_OBJECT
public:
    // Thumbnails per movie frame.
    virtual int thumbnailsFramerateFactor() const { return 1; }
    // Room for `duration` frames of thumbnails at `start` (frames inserted there).
    virtual void insertThumbnailsStarting(int start, int duration);
    // Thumbnails of frames [start, start + duration) go.
    virtual void removeThumbnailsStarting(int start, int duration);
    // Frames [start, start + duration) changed in place: their thumbnails are made again.
    virtual void createThumbnailsStarting(int, int) {}
    // Frames first … last (from 1) were moved, or copied when duplicating, to position point.
    virtual void moveThumbnailsStarting(int, int, int, bool) {}

protected:
    explicit FWTVideoTrack(moviekit::FourCC mediaType)
        : FWTMovieTrack(mediaType)
    {
    }
};
