// The onion skins of the capture track: delayed copies of the frames in the project movie.
#include "FWTCaptureTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXLog.h"

#include "Media.h"
#include "Movie.h"
#include "Track.h"

#include <algorithm>

namespace {

// Skin i goes on layer 11 + 2 × i, so skins 0, 1 and 2 use layers 11, 13 and 15.
constexpr int16_t kFirstSkinLayer = 11;
// The same value for all three channels of the color given with the graphics mode.
constexpr uint16_t kSkinOpColor = 32767;

} // namespace

void FWTCaptureTrack::setSkinCount(int count) {
    // The value is clamped to 0..MaximumSkinCount. The tracks are rebuilt only when setKeyValue
    // reports a change.
    count = std::clamp(count, 0, MaximumSkinCount);
    if (setKeyValue(QStringLiteral("skinCount"), m_skinCount, count))
        createOnionSkinning();
}

void FWTCaptureTrack::setIsOnionSkinning(bool on) {
    if (setKeyValue(QStringLiteral("isOnionSkinning"), m_isOnionSkinning, on))
        createOnionSkinning();
}

void FWTCaptureTrack::setOnionSkinningGraphicsMode(int mode) {
    if (setKeyValue(QStringLiteral("onionSkinningGraphicsMode"), m_onionSkinningGraphicsMode, mode))
        createOnionSkinning();
}

// Rebuilds the skin tracks, and announces the edit only when the capture track has content.
void FWTCaptureTrack::createOnionSkinning() {
    makeOnionSkinning();
    if (theTrack() && theTrack()->duration() > 0)
        sendTrackEditedNotification();
}

void FWTCaptureTrack::updateShadowTrack() {
    // Skipped while notifications are off, for example while stored state is being read.
    if (sendingNotificationAndUpdateShadowTracksEnabeld())
        makeOnionSkinning();
}

moviekit::Track* FWTCaptureTrack::onionSkinTrack(int slot) const {
    // An id of 0 marks an empty slot. The result is also null when the movie no longer has a track
    // with that id.
    if (slot < 0 || slot >= int(m_onionSkinTrackIds.size()) || m_onionSkinTrackIds[size_t(slot)] == 0)
        return nullptr;
    moviekit::Movie* movie = theStopMotionMovie() ? theStopMotionMovie()->theMovie() : nullptr;
    return movie ? movie->trackByID(m_onionSkinTrackIds[size_t(slot)]) : nullptr;
}

void FWTCaptureTrack::removeOnionSkinningTracks() {
    moviekit::Movie* movie = theStopMotionMovie() ? theStopMotionMovie()->theMovie() : nullptr;
    // Disposing of tracks marks the movie as changed. The earlier flag is put back so that
    // rebuilding the skins alone never makes the document look edited.
    const bool wasChanged = movie && movie->hasChanged();
    for (size_t slot = 0; slot < m_onionSkinTrackIds.size(); ++slot) {
        if (moviekit::Track* skin = onionSkinTrack(int(slot)))
            movie->disposeTrack(skin);
        m_onionSkinTrackIds[slot] = 0;
    }
    if (movie && !wasChanged)
        movie->clearChanged();
}

void FWTCaptureTrack::makeOnionSkinning() {
    moviekit::Movie* movie = theStopMotionMovie() ? theStopMotionMovie()->theMovie() : nullptr;
    // Read before removeOnionSkinningTracks, for the same reason: rebuilding skins must not mark
    // the movie as changed.
    const bool wasChanged = movie && movie->hasChanged();
    removeOnionSkinningTracks();
    moviekit::Track* frames = theTrack();
    if (!movie || !frames || !frames->media())
        return;
    const moviekit::TimeValue duration = frames->duration();
    if (duration > 0 && m_isOnionSkinning && m_skinCount >= 0) {
        // m_skinCount + 1 tracks, the first with no delay, capped at MaximumSkinCount. A count of
        // 2 gives delays of 0, 1 and 2 frames.
        const int skins = std::min(m_skinCount + 1, MaximumSkinCount);
        for (int i = 0; i < skins; ++i) {
            // Skin i shows at each time the frame shown i frames earlier.
            const moviekit::TimeValue delay = FWTFrameTime(i);
            // A delay as long as the track leaves nothing to show.
            if (delay >= duration)
                continue;
            moviekit::Track* skin =
                addTrackOfType(moviekit::MediaType::Video, movie, frames->media()->timeScale(),
                               theStopMotionMovie()->movieSize(), int16_t(kFirstSkinLayer + 2 * i), 0);
            if (!skin) {
                DXLog(QStringLiteral("Can't create track %d for onion skinning."), i);
                continue;
            }
            moviekit::ResultCode error = moviekit::Result::NoError;
            if (delay > 0)
                error = skin->insertEmptySegment(0, delay);
            skin->media()->setGraphicsMode(int16_t(m_onionSkinningGraphicsMode),
                                           moviekit::RGBColor{kSkinOpColor, kSkinOpColor, kSkinOpColor});
            if (error == moviekit::Result::NoError)
                error = skin->insertSegment(*frames, 0, duration - delay, delay);
            if (error != moviekit::Result::NoError)
                DXLog(QStringLiteral("Can't copy data for onion skinning track %d. (Error %d)"), i, int(error));
            // Stored even when the copy failed, so that removeOnionSkinningTracks still disposes
            // of the track.
            m_onionSkinTrackIds[size_t(i)] = skin->id();
        }
    }
    if (!wasChanged)
        movie->clearChanged();
}
