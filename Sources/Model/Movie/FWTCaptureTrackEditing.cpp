// FWTCaptureTrack: editing frames already stored (delete, move, duplicate, copy from another
// document, reverse).
#include "FWTCaptureTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXLog.h"

#include "Media.h"
#include "Movie.h"
#include "NotificationCenter.h"
#include "Track.h"

#include <QVariantList>

namespace Result = moviekit::Result;

namespace {

// Where frame f (from 1) ends up when frames first … last move to position point (the frames
// stay in order; nothing is lost).
int frameAfterMove(int f, int first, int last, int point) {
    // Example, frames 1…6 with first 2, last 3, point 5: 2→4, 3→5, 4→2, 5→3, 6 stays. With first
    // 4, last 5, point 1: 4→2, 5→3, 2→4, 3→5. A move with the point inside first − 1 … last is
    // refused before this is used, so only these two cases occur.
    const int count = last - first + 1;
    if (point >= last) {
        if (f >= first && f <= last)
            return f + point - last;
        if (f > last && f <= point)
            return f - count;
        return f;
    }
    // point < first − 1
    if (f >= first && f <= last)
        return f - (first - 1 - point);
    if (f > point && f < first)
        return f + count;
    return f;
}

} // namespace

void FWTCaptureTrack::removePictureAtFrameView() {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track)
        return;
    movie->createNewUndoPoint();
    const int f = movie->frameView();
    if (f <= 0)
        return;
    // Frame f occupies the time from FWTFrameTime(f − 1), so frame 1 starts at 0.
    const moviekit::ResultCode error = track->deleteSegment(FWTFrameTime(f - 1), FWTFrameDuration);
    if (error != Result::NoError) {
        DXLog(QStringLiteral("%s - Deleting frame %d failed: %d"), __func__, f, int(error));
        return;
    }
    if (FWTPreviewMovieInterface* preview = movie->previewMovie())
        preview->removePreviewSegmentStarting(f - 1, 1);
    removeThumbnailsStarting(f - 1, 1);
    // The deleted frame's files are forgotten and later frames drop by one: with f 3, frame 5
    // becomes 4.
    followExportedFrames([f](int frame) { return frame < f ? frame : frame == f ? 0 : frame - 1; });
    updateShadows();
    movie->setFrameView(f - 1);
    movie->setSelectionStart(movie->cutPoint());
    announceFramesEdited();
}

void FWTCaptureTrack::removeSelectionAtFrame(int first, int frameDuration) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || first < 1 || frameDuration < 1)
        return;
    movie->createNewUndoPoint();
    const moviekit::ResultCode error = track->deleteSegment(FWTFrameTime(first - 1), FWTFrameTime(frameDuration));
    if (error != Result::NoError) {
        DXLog(QStringLiteral("%s - Deleting frames %d … %d failed: %d"), __func__, first, first + frameDuration - 1,
              int(error));
        return;
    }
    updateShadows();
    const int cut = movie->cutPoint();
    // With first 3 and duration 2: a cut point of 4 (inside) shows frame 2, a cut point of 7 shows
    // frame 5, and a cut point before 3 leaves the view alone.
    if (cut >= first && cut <= first + frameDuration - 1)
        movie->setFrameView(first - 1);
    else if (cut >= first + frameDuration)
        movie->setFrameView(cut - frameDuration);
    if (FWTPreviewMovieInterface* preview = movie->previewMovie())
        preview->removePreviewSegmentStarting(first - 1, frameDuration);
    removeThumbnailsStarting(first - 1, frameDuration);
    const int last = first + frameDuration - 1;
    // Files of frames first … last are forgotten; later frames drop by the deleted count.
    followExportedFrames([=](int frame) { return frame < first ? frame : frame <= last ? 0 : frame - frameDuration; });
    announceFramesEdited();
}

void FWTCaptureTrack::deleteSelection() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return;
    const int s = movie->selectionStart();
    const int d = movie->selectionDuration();
    const int c = movie->cutPoint();
    // No selection and no cut point: nothing to delete.
    if (s == 0 && d == 0 && c == 0)
        return;
    const int count = d > 0 ? d : 1;
    // Without a selection the single frame deleted is the one at the cut point.
    const int first = d > 0 ? s : c;
    if (first < 1)
        return;
    QVariantList frames;
    for (int frame = first; frame < first + count; ++frame)
        frames << frame;
    const QVariantMap info{{FWTCaptureTrackFramesKey, frames}};
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both notifications carry the same list; a selection starting at 3 with duration 2 posts [3,
    // 4].
    center.postNotificationName(FWTCaptureTrackWillDeleteFrames, this, info);
    if (count == 1) {
        // removePictureAtFrameView deletes the displayed frame, so the view is set to the frame
        // first.
        movie->setFrameView(first);
        removePictureAtFrameView();
    } else {
        removeSelectionAtFrame(first, count);
    }
    center.postNotificationName(FWTCaptureTrackDidDeleteFrames, this, info);
}

bool FWTCaptureTrack::moveFramesStarting(int first, int last, int point, bool duplicating) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || last < first || first < 1 || point < 0)
        return false;
    // A move whose point lies within first − 1 … last would leave the frames where they are. A
    // duplicate may go right after the range (point == last) but not inside it.
    if (!duplicating && first - 1 <= point && point <= last)
        return false;
    if (duplicating && first - 1 <= point && point < last)
        return false;
    movie->createNewUndoPoint();
    const int count = last - first + 1;
    const moviekit::TimeValue start = FWTFrameTime(first - 1);
    const moviekit::TimeValue length = FWTFrameTime(count);
    // The copy goes in before the originals are removed, so a failed insertion leaves the track as
    // it was.
    moviekit::ResultCode error = track->insertSegment(*track, start, length, FWTFrameTime(point));
    if (error == Result::NoError && !duplicating) {
        // The insertion shifted the old frames when they lay behind the point.
        const moviekit::TimeValue old = first > point ? FWTFrameTime(last) : start;
        error = track->deleteSegment(old, length);
        if (error != Result::NoError) {
            // Without the deletion the frames would be doubled: take the inserted copy out.
            track->deleteSegment(FWTFrameTime(point), length);
        }
    }
    if (error != Result::NoError) {
        DXLog(QStringLiteral("%s - Moving frames failed: %d"), __func__, int(error));
        return false;
    }
    if (FWTPreviewMovieInterface* preview = movie->previewMovie()) {
        if (duplicating)
            preview->insertPreviewSegmentStarting(point, count);
        else
            preview->movePreviewFramesStarting(first, last, point);
    }
    moveThumbnailsStarting(first, last, point, duplicating);
    if (duplicating)
        followExportedFrames([=](int frame) { return frame <= point ? frame : frame + count; });
    else
        followExportedFrames([=](int frame) { return frameAfterMove(frame, first, last, point); });
    updateShadows();
    announceFramesEdited();
    return true;
}

bool FWTCaptureTrack::copyFramesFromTrack(FWTCaptureTrack* source, int first, int last, int point) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || !track->media() || !source || !source->theTrack() || last < first || first < 1 || point < 0)
        return false;
    movie->createNewUndoPoint();
    const int count = last - first + 1;
    moviekit::Track* from = source->theTrack();
    // From another document the samples are copied into this project; within the same track
    // the new frames share the stored samples.
    const bool otherTrack = from != track;
    if (otherTrack)
        track->media()->beginEdits();
    const moviekit::ResultCode error =
        track->insertSegment(*from, FWTFrameTime(first - 1), FWTFrameTime(count), FWTFrameTime(point));
    // endEdits also runs when the insertion failed, keeping it paired with beginEdits.
    if (otherTrack)
        track->media()->endEdits();
    if (error != Result::NoError) {
        DXLog(QStringLiteral("%s - Copying frames failed: %d"), __func__, int(error));
        return false;
    }
    if (FWTPreviewMovieInterface* preview = movie->previewMovie())
        preview->insertPreviewSegmentStarting(point, count);
    insertThumbnailsStarting(point, count);
    followExportedFrames([=](int frame) { return frame <= point ? frame : frame + count; });
    // The displayed frame advances by count wherever the point lies.
    movie->setFrameView(movie->frameView() + count);
    updateShadows();
    announceFramesEdited();
    return true;
}

int16_t FWTCaptureTrack::reverseFramesInSelection() {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || !movie->theMovie())
        return Result::ParameterError;
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    const int d = movie->selectionDuration();
    // Fewer than two frames answer 0 without an undo point.
    if (d < 2)
        return 0;
    movie->createNewUndoPoint();
    moviekit::Movie* project = movie->theMovie();
    moviekit::Track* reversed = nullptr;
    // The time scale is the frame rate × FWTFrameDuration, so one frame lasts FWTFrameDuration
    // units in the temporary track too.
    if (movie->movieWidth() > 0 && movie->movieHeight() > 0 && movie->movieFrameRate() > 0)
        reversed = addTrackOfType(moviekit::MediaType::Video, project,
                                  moviekit::TimeScale(moviekit::TimeScale(movie->movieFrameRate()) * FWTFrameDuration),
                                  movie->movieSize(), 0, 0);
    // A temporary track that could not be made counts as MemoryFull.
    moviekit::ResultCode error = reversed ? Result::NoError : Result::MemoryFull;
    if (reversed) {
        // Each frame goes in front of the ones before it. Both tracks keep their samples in
        // the project's own storage, so the frames move as references and no bytes are copied.
        for (int frame = s; frame <= e && error == Result::NoError; ++frame)
            error = reversed->insertSegment(*track, FWTFrameTime(frame - 1), FWTFrameDuration, 0);
        if (error == Result::NoError) {
            // The reversed block goes in right after frame e. Deleting the originals from s − 1
            // then slides it into their place.
            error = track->insertSegment(*reversed, 0, FWTFrameTime(d), FWTFrameTime(e));
            if (error == Result::NoError)
                error = track->deleteSegment(FWTFrameTime(s - 1), FWTFrameTime(d));
        }
        // The temporary track is disposed of whether or not the steps succeeded.
        project->disposeTrack(reversed);
    }
    if (error != Result::NoError)
        DXLog(QStringLiteral("QuickTime Error %d occurred while reversing the frames in selection."), int(error));
    else
        followExportedFrames([=](int frame) { return frame >= s && frame <= e ? s + e - frame : frame; });
    announceFramesEdited();
    // The selected range is marked for redrawing and its thumbnails are rebuilt even after a
    // failure.
    if (FWTPreviewMovieInterface* preview = movie->previewMovie())
        preview->extendDirtySegmentStarting(s - 1, d);
    createThumbnailsStarting(s - 1, d);
    return error;
}
