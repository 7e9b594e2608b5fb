/*
 * Repeats one still picture across a whole movie. duration() turns the capture track's length into
 * seconds. addShadowTrackToMovie() builds a new video track in the destination movie by inserting
 * the picture's whole segment again and again until it reaches one FWTFrameDuration past the
 * capture track. It then trims the overshoot and discards the track if any edit failed.
 */
#include "FWTImageTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXLog.h"

#include "Movie.h"
#include "Track.h"

FWTImageTrack::FWTImageTrack() : FWTVideoTrack(moviekit::MediaType::Video) {}

// Dividing qtDuration by FWTFrameDuration gives a frame count, and dividing that by the frame rate
// gives seconds: 240 frames at 24 fps give 10.0. Without a movie or with a rate of 0 it answers 0
// rather than dividing by zero.
double FWTImageTrack::duration() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || movie->movieFrameRate() == 0)
        return 0;
    return double(movie->qtDuration()) / double(FWTFrameDuration) / movie->movieFrameRate();
}

moviekit::Track* FWTImageTrack::addShadowTrackToMovie(moviekit::Movie* destination, bool, bool copyData,
                                                      int16_t qtLayer, bool setGraphicsMode, bool) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* picture = theTrack();
    if (!destination || !picture || !picture->media() || !movie)
        return nullptr;
    moviekit::Track* shadow =
        addTrackOfType(moviekit::MediaType::Video, destination, picture->media()->timeScale(), movie->movieSize(),
                       qtLayer, setGraphicsMode ? graphicsModeForRole(trackRole(), trackLayerType()) : int16_t(0));
    if (!shadow)
        return nullptr;

    const moviekit::TimeValue target = moviekit::TimeValue(movie->qtDuration()) + FWTFrameDuration;
    const moviekit::TimeValue length = picture->duration();
    if (copyData)
        shadow->media()->beginEdits();
    moviekit::ResultCode error = moviekit::Result::NoError;
    // Inserting at 0 again and again; a picture of no length gives no copy.
    while (length > 0 && shadow->duration() < target) {
        error = shadow->insertSegment(*picture, 0, length, 0);
        if (error != moviekit::Result::NoError) {
            DXLog(QStringLiteral("QuickTime Error while inserting track segment into shadow image track=%d"),
                  int(error));
            break;
        }
    }
    // The loop stops only once the track reaches or passes target, so it can overshoot by up to
    // one picture length. With a picture of 3 units and a target of 10, four inserts give 12, and
    // 2 units are cut from the end.
    if (error == moviekit::Result::NoError && shadow->duration() > target)
        error = shadow->deleteSegment(target, shadow->duration() - target);
    if (copyData)
        shadow->media()->endEdits();
    // A failed insert or trim leaves a partly built track, so it is disposed and null is returned.
    if (error != moviekit::Result::NoError) {
        destination->disposeTrack(shadow);
        return nullptr;
    }
    return shadow;
}
