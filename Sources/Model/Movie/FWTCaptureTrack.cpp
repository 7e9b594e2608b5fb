/*
 * Stores captured pictures in the project movie's capture track and keeps the track's side state
 * in step. insertFrameAtCutPoint filters the picture, renders it into a reused A,R,G,B buffer and
 * adds it once as a sample. It then references that sample count times at the cut point, and
 * updates the preview, thumbnails, exported file numbers and shadows. Around saving, the onion
 * skins are removed and the aperture is set from the first sample description, and afterwards the
 * skins are rebuilt. announceFramesEdited chooses between the edited notification and the movie's
 * has-frames flag.
 */
#include "FWTCaptureTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "CpuEvaluator.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "Track.h"

namespace Result = moviekit::Result;

FWTCaptureTrack::FWTCaptureTrack() : FWTVideoTrack(moviekit::MediaType::Video) {}

void FWTCaptureTrack::updateFrameDownloadBufferForFrame(int width, int height) {
    // A new buffer is made only when the size changes; a same-size frame reuses the old one with
    // its old pixels, so the caller clears it.
    if (m_downloadBuffer.width() == width && m_downloadBuffer.height() == height)
        return;
    m_downloadBuffer = imaging::Bitmap(width, height, imaging::PixelLayout::ARGB, imaging::Bitmap::Contents::Cleared);
}

int32_t FWTCaptureTrack::insertFrameAtCutPoint(const imaging::Image& picture, unsigned count, bool applyFilters) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !theTrack() || !theTrack()->media() || picture.isNull())
        return Result::ParameterError;

    // The render rectangle below starts at 0,0, so the picture is taken with its origin there.
    const imaging::Image frame = picture.withOriginAtZero();
    const imaging::Rect extent = frame.extent();
    const int width = int(extent.width());
    const int height = int(extent.height());
    // The image description stores 16-bit sizes.
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff)
        return Result::ParameterError;

    imaging::Image filtered = frame;
    // A filter that answers a null image is ignored and the unfiltered frame is stored.
    if (applyFilters && movie->captureFilter()) {
        const imaging::Image result = movie->captureFilter()(frame);
        if (!result.isNull())
            filtered = result;
    }

    // The picture on a transparent background, A,R,G,B, top row first.
    updateFrameDownloadBufferForFrame(width, height);
    // The buffer may still hold the previous capture, which would show through transparent areas
    // without this clear.
    m_downloadBuffer.fill({});
    imaging::CpuEvaluator().render(filtered, imaging::IntRect{0, 0, width, height}, m_downloadBuffer);

    moviekit::ImageDescription description = moviekit::ImageDescription::rawARGB(uint16_t(width), uint16_t(height));
    DXUQuickTimeMovie::addPixelAspectRatio(movie->moviePixelAspectRatio(), &description);

    // Made only after every check has passed, so a rejected picture leaves no undo step.
    movie->createNewUndoPoint();

    moviekit::Track* track = theTrack();
    moviekit::Media* media = track->media();
    // The media uses the movie's time scale, so FWTFrameDuration means the same length in the
    // sample and in the track.
    moviekit::ResultCode error = media->setTimeScale(movie->theMovie()->timeScale());
    moviekit::TimeValue sampleTime = 0;
    if (error == Result::NoError)
        error = media->addSample(reinterpret_cast<const char*>(m_downloadBuffer.data()), int64_t(width) * height * 4,
                                 FWTFrameDuration, 1, description.toSampleDescription(), 0, &sampleTime);
    const int cut = movie->cutPoint();
    if (error == Result::NoError) {
        // Every copy goes in at the same time and pushes the earlier ones later; all refer to the
        // one sample, so count 3 stores it once and plays it for three frames.
        const moviekit::TimeValue at = FWTFrameTime(cut);
        for (unsigned i = 0; i < count && error == Result::NoError; ++i)
            error = track->insertMedia(at, sampleTime, FWTFrameDuration, moviekit::FixedOne);
    }
    if (error == Result::NoError) {
        if (FWTPreviewMovieInterface* preview = movie->previewMovie())
            preview->insertPreviewSegmentStarting(cut, int(count));
        insertThumbnailsStarting(cut, int(count));
        // Frames up to the cut keep their number and later ones move by count: cut 4, count 2
        // leaves frame 4 and makes frame 5 frame 7.
        followExportedFrames([cut, count](int f) { return f <= cut ? f : f + int(count); });
    } else if (sDomainLevel[3] >= 1) {
        DXLog(QStringLiteral("%s - Storing the frame failed: %d"), __func__, int(error));
    }

    // Runs on failure too, since some copies may already be in the track.
    updateShadows();
    announceFramesEdited();
    if (error == Result::NoError)
        movie->setFrameView(movie->frameView() + int(count));
    return error;
}

void FWTCaptureTrack::prepareForSave() {
    // The onion skins are display state, never stored.
    removeOnionSkinningTracks();
    moviekit::Track* track = theTrack();
    // Sample descriptions are numbered from 1.
    if (!track || !track->media() || track->media()->descriptionCount() < 1)
        return;
    moviekit::SampleDescription sample;
    if (track->media()->description(1, &sample) != Result::NoError)
        return;
    if (const auto description = moviekit::ImageDescription::fromSampleDescription(sample))
        track->setApertureUsingSampleDescription(*description);
}

void FWTCaptureTrack::restoreAfterSave() { makeOnionSkinning(); }

void FWTCaptureTrack::announceFramesEdited() {
    // While notifications are off (reading a project, undo) nobody hears "edited", but the
    // movie's has-frames flag must still follow the frames.
    if (sendingNotificationAndUpdateShadowTracksEnabeld())
        sendTrackEditedNotification();
    else if (FWTMovie* movie = theStopMotionMovie())
        movie->updateHasStopMotionMovieFrames();
}
