// Copies of a track's media into other movies: the shadow track inside the project movie,
// the track's own shadow movie, composite background and foreground movies, and pasteboard
// movies all start here.
#include "FWTMovieTrack.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTexture.h"

#include "DXLog.h"
#include "UQuickTimeMovie.h"

#include "Media.h"
#include "Movie.h"
#include "Track.h"

#include <cmath>

namespace {

// A duration or time of one time scale in another; exact when the scales agree.
moviekit::TimeValue rescaled(moviekit::TimeValue value, moviekit::TimeScale from, moviekit::TimeScale to) {
    // A non-positive source scale would divide by zero, so the value passes unchanged. Example:
    // 300 units at scale 600 into scale 30 gives 300 × 30 / 600 = 15. The product is taken in 128
    // bits so large values cannot overflow before the division, and the result truncates toward
    // zero.
    if (from == to || from <= 0)
        return value;
    return moviekit::TimeValue((__int128(value) * to) / from);
}

} // namespace

moviekit::Track* FWTMovieTrack::addTrackOfType(moviekit::FourCC mediaType, moviekit::Movie* movie,
                                               moviekit::TimeScale mediaTimeScale, QSizeF movieSize, int16_t layer,
                                               int16_t graphicsMode) {
    if (!movie)
        return nullptr;
    // Only sound, video and composition media are made; any other type yields null before the
    // movie is touched.
    const bool sound = mediaType == moviekit::MediaType::Sound;
    const bool visual = mediaType == moviekit::MediaType::Video || mediaType == FWTMediaType::Composition;
    if (!sound && !visual)
        return nullptr;
    moviekit::Track* track = nullptr;
    moviekit::Media* media = nullptr;
    // Sound gets a 0 × 0 size; visual media take the movie size truncated to whole units.
    const moviekit::ResultCode error =
        UQuickTimeMovie::CreateNewTrack(movie, mediaType, sound ? 0 : long(movieSize.width()),
                                        sound ? 0 : long(movieSize.height()), layer, mediaTimeScale, &track, &media);
    // A track made despite an error is disposed of, so the movie keeps no half-built track.
    if (error != moviekit::Result::NoError || !track) {
        if (track)
            movie->disposeTrack(track);
        return nullptr;
    }
    track->setVolume(sound ? 1.0 : 0.0);
    // Mode 0 leaves the media's default mode; otherwise the mode is set with a full-intensity
    // colour on every channel.
    if (visual && media && graphicsMode != 0)
        media->setGraphicsMode(graphicsMode, moviekit::RGBColor{0xffff, 0xffff, 0xffff});
    return track;
}

moviekit::Track* FWTMovieTrack::addShadowTrackToMovie(moviekit::Movie* destination, bool cropToMovieDuration,
                                                      bool copyData, int16_t qtLayer, bool setGraphicsMode,
                                                      bool addOffset) {
    moviekit::Track* source = m_theTrack;
    if (!destination || !source || !source->media() || !source->movie())
        return nullptr;

    // The copy takes the document's movie size when there is one, else the source track's own
    // dimensions.
    const QSizeF size = m_stopMotionMovie ? m_stopMotionMovie->movieSize() : source->dimensions();
    moviekit::Track* copy =
        addTrackOfType(m_mediaType, destination, source->media()->timeScale(), size, qtLayer,
                       setGraphicsMode ? graphicsModeForRole(m_trackRole, m_trackLayerType) : int16_t(0));
    if (!copy)
        return nullptr;

    // The source range is in the source movie's units, the destination start and length in
    // the destination's; the two scales agree for shadow tracks inside the project movie.
    const moviekit::TimeScale sourceScale = source->movie()->timeScale();
    const moviekit::TimeScale destinationScale = destination->timeScale();
    const moviekit::TimeValue trackDuration = source->duration();
    moviekit::TimeValue sourceStart = 0;
    moviekit::TimeValue sourceLength = trackDuration;
    moviekit::TimeValue destinationStart = 0;
    // Example at scale 600: an offset of −0.5 s skips the first 300 source units and shortens the
    // copy by as much; an offset of 2 s keeps the whole source and starts the copy at 1200 in the
    // destination.
    if (addOffset) {
        if (m_offset < 0) {
            sourceStart = moviekit::TimeValue(-m_offset * sourceScale);
            sourceLength = trackDuration - sourceStart;
        } else {
            destinationStart = moviekit::TimeValue(m_offset * destinationScale);
        }
    }
    // The length of one pass, now in destination units, which the crop limit and insert positions
    // also use.
    moviekit::TimeValue length = rescaled(sourceLength, sourceScale, destinationScale);

    // Shadows end with the frames: the capture track's duration limits them.
    moviekit::TimeValue cropLimit = 0;
    bool crop = false;
    if (cropToMovieDuration) {
        FWTCaptureTrack* capture = m_stopMotionMovie ? m_stopMotionMovie->theCaptureTrack() : nullptr;
        moviekit::Track* frames = capture ? capture->theTrack() : nullptr;
        if (frames && frames->movie()) {
            cropLimit = rescaled(frames->duration(), frames->movie()->timeScale(), destinationScale);
            crop = true;
        } else {
            DXLog(QStringLiteral("Can't crop track to capture track duration because the capture track could not "
                                 "be found."));
        }
    }

    int64_t repetitions = 1;
    // Repeats happen only for a looping track whose crop limit is known and whose first pass ends
    // before it. Example: start 100, one pass 300, destination duration 1000 gives (1000 − 100) /
    // 300 + 1 = 4 passes. The crop then shortens the final pass. A pass of length 0 gives no
    // passes.
    if (m_trackLoops && crop && destinationStart + length < cropLimit) {
        const moviekit::TimeValue once = rescaled(trackDuration, sourceScale, destinationScale);
        repetitions = once > 0 ? (destination->duration() - destinationStart) / once + 1 : 0;
    }

    // Only a data copy is bracketed in a media edit session; endEdits runs even when an insert
    // fails.
    if (copyData)
        copy->media()->beginEdits();
    moviekit::ResultCode error = moviekit::Result::NoError;
    // Each pass inserts the same source range right after the previous one. A pass reaching past
    // the crop limit is cut to end there and is the last.
    for (int64_t i = 0; i < repetitions && length > 0; ++i) {
        bool last = false;
        moviekit::TimeValue pieceLength = length;
        if (crop && destinationStart + pieceLength > cropLimit) {
            pieceLength = cropLimit - destinationStart;
            last = true;
        }
        if (pieceLength <= 0)
            break;
        // A whole pass reuses the source length as measured, which avoids a rounding round trip
        // between scales; only a cut pass is converted back to source units.
        const moviekit::TimeValue pieceSource =
            pieceLength == length ? sourceLength : rescaled(pieceLength, destinationScale, sourceScale);
        error = copy->insertSegment(*source, sourceStart, pieceSource, destinationStart);
        if (error != moviekit::Result::NoError)
            break;
        destinationStart += pieceLength;
        if (last)
            break;
    }
    if (copyData)
        copy->media()->endEdits();
    // Any failed insert removes the partial copy from the destination, and the result is null.
    if (error != moviekit::Result::NoError) {
        destination->disposeTrack(copy);
        return nullptr;
    }
    return copy;
}

FWTMovieTexture* FWTMovieTrack::shadowDXTexture() {
    // A texture is made only for video and composition tracks, and only once. The subclass hook
    // runs right after it is made.
    if (!m_shadowDXTexture && (m_mediaType == moviekit::MediaType::Video || m_mediaType == FWTMediaType::Composition)) {
        m_shadowDXTexture = FWTMovieTexture::textureWithName(stringForRole(m_trackRole));
        shadowDXTextureCreated(*m_shadowDXTexture);
    }
    return m_shadowDXTexture.get();
}

void FWTMovieTrack::shadowDXTextureDispose() {
    if (!m_shadowDXTexture)
        return;
    // The texture's resources are released before the track drops its reference, so a null pointer
    // afterwards means no texture at all.
    m_shadowDXTexture->releaseDXTexture();
    m_shadowDXTexture.reset();
}
