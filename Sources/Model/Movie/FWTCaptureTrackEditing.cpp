// FWTCaptureTrack: editing frames already stored (delete, move, duplicate, reverse).
#include "FWTCaptureTrack.h"

#include "FWTMovie.h"

#include "DXLog.h"

#include "Movie.h"
#include "Track.h"

namespace Result = moviekit::Result;

void FWTCaptureTrack::removeSelectionAtFrame(int first, int frameDuration)
{
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || first < 1 || frameDuration < 1)
        return;
    movie->createNewUndoPoint();
    track->deleteSegment(moviekit::TimeValue(first - 1) * 100, moviekit::TimeValue(frameDuration) * 100);
    updateShadows();
    const int cut = movie->cutPoint();
    if (cut >= first && cut <= first + frameDuration - 1)
        movie->setFrameView(first - 1);
    else if (cut >= first + frameDuration)
        movie->setFrameView(cut - frameDuration);
    removeThumbnailsStarting(first - 1, frameDuration);
    if (sendingNotificationAndUpdateShadowTracksEnabeld())
        sendTrackEditedNotification();
    else
        movie->updateHasStopMotionMovieFrames();
}

bool FWTCaptureTrack::moveFramesStarting(int first, int last, int point, bool duplicating)
{
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || last < first || first < 1)
        return false;
    if (!duplicating && first - 1 <= point && point <= last)
        return false;
    if (duplicating && first - 1 <= point && point < last)
        return false;
    movie->createNewUndoPoint();
    const moviekit::TimeValue start = moviekit::TimeValue(first - 1) * 100;
    const moviekit::TimeValue length = moviekit::TimeValue(last - first + 1) * 100;
    moviekit::ResultCode error = track->insertSegment(*track, start, length, moviekit::TimeValue(point) * 100);
    if (error == Result::NoError && !duplicating) {
        // The insertion shifted the old frames when they lay behind the point.
        const moviekit::TimeValue old = first > point ? moviekit::TimeValue(last) * 100 : start;
        error = track->deleteSegment(old, length);
    }
    if (error != Result::NoError)
        DXLog(QStringLiteral("%s - Moving frames failed: %d"), __func__, int(error));
    if (duplicating)
        insertThumbnailsStarting(point, last - first + 1);
    updateShadows();
    if (sendingNotificationAndUpdateShadowTracksEnabeld())
        sendTrackEditedNotification();
    else
        movie->updateHasStopMotionMovieFrames();
    return error == Result::NoError;
}

int16_t FWTCaptureTrack::reverseFramesInSelection()
{
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || !movie->theMovie())
        return Result::ParameterError;
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    const int d = movie->selectionDuration();
    if (d < 2)
        return 0;
    movie->createNewUndoPoint();
    moviekit::Movie* project = movie->theMovie();
    moviekit::Track* reversed = addTrackOfType(moviekit::MediaType::Video, project, project->timeScale(),
                                               movie->movieSize(), 0, 0);
    moviekit::ResultCode error = reversed ? Result::NoError : Result::MemoryFull;
    if (reversed) {
        // Each frame goes in front of the ones before it. Both tracks keep their samples in
        // the project's own storage, so the frames move as references and no bytes are copied.
        for (int frame = s; frame <= e && error == Result::NoError; ++frame)
            error = reversed->insertSegment(*track, moviekit::TimeValue(frame - 1) * 100, 100, 0);
        if (error == Result::NoError) {
            error = track->insertSegment(*reversed, 0, moviekit::TimeValue(d) * 100, moviekit::TimeValue(e) * 100);
            if (error == Result::NoError)
                error = track->deleteSegment(moviekit::TimeValue(s - 1) * 100, moviekit::TimeValue(d) * 100);
        }
        project->disposeTrack(reversed);
    }
    if (error != Result::NoError)
        DXLog(QStringLiteral("QuickTime Error %d occurred while reversing the frames in selection."), int(error));
    if (sendingNotificationAndUpdateShadowTracksEnabeld())
        sendTrackEditedNotification();
    else
        movie->updateHasStopMotionMovieFrames();
    return error;
}
