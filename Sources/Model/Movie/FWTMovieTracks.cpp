// FWTMovie: the track registry, the background and foreground choice with the composite
// movies built from it, and media import.
#include "FWTMovie.h"

#include "FWTCaptureTrack.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"
#include "FWTMovieWindowDelegate.h"
#include "FWTSoundTrack.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "Movie.h"
#include "NotificationCenter.h"
#include "Track.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <utility>

namespace {

// Matches by pointer identity only; answers end() when the track is not in that array.
FWTMovie::TrackArray::iterator findTrack(FWTMovie::TrackArray& array, const FWTMovieTrack* track) {
    return std::find_if(array.begin(), array.end(), [track](const auto& t) { return t.get() == track; });
}

} // namespace

// The factory may return null when no class serves the role and media type. Active tracks are
// appended with insertion notifications; inactive ones go straight to the trash with no
// notification. A capture-role track also becomes m_captureTrack, and this movie observes that
// track's finished-editing notification.
FWTMovieTrack* FWTMovie::createTrackForRole(uint32_t role, moviekit::FourCC mediaType, bool isTrackActiv) {
    TrackPtr track = FWTMovieTrack::movieTrackForRole(role, mediaType);
    if (!track)
        return nullptr;
    track->setTheStopMotionMovie(this);
    track->setTheMovie(m_theMovie.get());
    if (isTrackActiv) {
        // The index is the size before the push, which is the new track's slot: with three tracks
        // it is 3.
        const int index = int(m_trackArray.size());
        willChange(QStringLiteral("trackArray"), platform::ChangeKind::Insertion, {index});
        m_trackArray.push_back(track);
        didChange(QStringLiteral("trackArray"), platform::ChangeKind::Insertion, {index});
    } else {
        m_trashTrackArray.push_back(track);
    }
    if (role == FWTMovieTrack::CaptureRole) {
        willChange(QStringLiteral("theCaptureTrack"));
        m_captureTrack = static_cast<FWTCaptureTrack*>(track.get());
        didChange(QStringLiteral("theCaptureTrack"));
        QObject* sender = track.get();
        platform::NotificationCenter::defaultCenter().addObserver(
            this,
            FWTTrackFinishedEditingNotificationFormat.arg(FWTMovieTrack::stringForRole(FWTMovieTrack::CaptureRole)),
            sender, [this](const platform::Notification& n) { captureTrackFinishedEditing(n.object); });
    }
    // The raw pointer stays valid because one of the two arrays holds the shared pointer.
    return track.get();
}

// Created on demand, and only while a project movie exists; without one this can still answer
// null.
FWTCaptureTrack* FWTMovie::theCaptureTrack() {
    if (!m_captureTrack && m_theMovie)
        createTrackForRole(FWTMovieTrack::CaptureRole, moviekit::MediaType::Video, true);
    return m_captureTrack;
}

std::vector<FWTMovieTrack*> FWTMovie::tracksForRole(uint32_t role) const {
    std::vector<FWTMovieTrack*> result;
    for (const TrackPtr& t : m_trackArray)
        if (t->trackRole() == role)
            result.push_back(t.get());
    return result;
}

// Tracks without an underlying moviekit track are skipped before their media type is read.
std::vector<FWTMovieTrack*> FWTMovie::tracksWithMediaType(moviekit::FourCC mediaType) const {
    std::vector<FWTMovieTrack*> result;
    for (const TrackPtr& t : m_trackArray)
        if (t->theTrack() && t->mediaType() == mediaType)
            result.push_back(t.get());
    return result;
}

FWTMovieTrack* FWTMovie::firstTrackForRole(uint32_t role) const {
    for (const TrackPtr& t : m_trackArray)
        if (t->trackRole() == role)
            return t.get();
    return nullptr;
}

// The underlying track's id is cast to int before the comparison.
FWTMovieTrack* FWTMovie::getTrackForQTTrackID(int trackId) const {
    for (const TrackPtr& t : m_trackArray)
        if (t->theTrack() && int(t->theTrack()->id()) == trackId)
            return t.get();
    return nullptr;
}

// Searches the active array first, then the trash. It hands back shared ownership, so callers can
// keep a track alive while it leaves the arrays.
FWTMovie::TrackPtr FWTMovie::trackForIdentity(quintptr identity) const {
    for (const TrackArray* array : {&m_trackArray, &m_trashTrackArray})
        for (const TrackPtr& t : *array)
            if (quintptr(t.get()) == identity)
                return t;
    return nullptr;
}

bool FWTMovie::moveTrackObjectToTrash(FWTMovieTrack* track) {
    auto it = findTrack(m_trackArray, track);
    if (it == m_trackArray.end())
        return false;
    const int index = int(it - m_trackArray.begin());
    // The copy holds the track between the erase and the push into the trash, in case the array
    // held the only reference.
    TrackPtr keep = *it;
    willChange(QStringLiteral("trackArray"), platform::ChangeKind::Removal, {index});
    m_trackArray.erase(it);
    didChange(QStringLiteral("trackArray"), platform::ChangeKind::Removal, {index});
    m_trashTrackArray.push_back(std::move(keep));
    return true;
}

// The track is appended at the end, not at its former position. It is pointed again at the current
// project movie, which may have changed while it sat in the trash.
bool FWTMovie::reactivateTrackObjectFromTrash(FWTMovieTrack* track) {
    auto it = findTrack(m_trashTrackArray, track);
    if (it == m_trashTrackArray.end())
        return false;
    TrackPtr keep = *it;
    m_trashTrackArray.erase(it);
    const int index = int(m_trackArray.size());
    willChange(QStringLiteral("trackArray"), platform::ChangeKind::Insertion, {index});
    m_trackArray.push_back(keep);
    didChange(QStringLiteral("trackArray"), platform::ChangeKind::Insertion, {index});
    keep->setTheMovie(m_theMovie.get());
    return true;
}

bool FWTMovie::isTrackObjectInTrash(const FWTMovieTrack* track) const {
    return std::any_of(m_trashTrackArray.begin(), m_trashTrackArray.end(),
                       [track](const TrackPtr& t) { return t.get() == track; });
}

void FWTMovie::disposeTrack(FWTMovieTrack* track) {
    if (!track)
        return;
    // Holds a reference until return, so `track` stays valid through both erases and the capture
    // comparison.
    TrackPtr keep = trackForIdentity(quintptr(track));
    track->disposeAll();
    auto active = findTrack(m_trackArray, track);
    if (active != m_trackArray.end()) {
        const int index = int(active - m_trackArray.begin());
        willChange(QStringLiteral("trackArray"), platform::ChangeKind::Removal, {index});
        m_trackArray.erase(active);
        didChange(QStringLiteral("trackArray"), platform::ChangeKind::Removal, {index});
    }
    auto trashed = findTrack(m_trashTrackArray, track);
    if (trashed != m_trashTrackArray.end())
        m_trashTrackArray.erase(trashed);
    // Stops the capture observer, so the handler no longer runs for a disposed track.
    if (track == m_captureTrack) {
        platform::NotificationCenter::defaultCenter().removeObserver(this, {}, track);
        m_captureTrack = nullptr;
    }
}

// Re-points every active track at this movie and the current project movie; the trash is left
// alone and is caught up on reactivation.
void FWTMovie::updateTrackArray() {
    for (const TrackPtr& t : m_trackArray) {
        t->setTheStopMotionMovie(this);
        t->setTheMovie(m_theMovie.get());
    }
}

void FWTMovie::releaseTrackArray() {
    // The observer goes first, and the tracks are detached before the clear. The trash is not
    // touched here.
    if (m_captureTrack)
        platform::NotificationCenter::defaultCenter().removeObserver(this, {}, m_captureTrack);
    // One whole-key notification instead of one per index.
    willChange(QStringLiteral("trackArray"));
    for (const TrackPtr& t : m_trackArray) {
        t->setTheStopMotionMovie(nullptr);
        t->setTheTrack(nullptr);
    }
    m_trackArray.clear();
    didChange(QStringLiteral("trackArray"));
    willChange(QStringLiteral("theCaptureTrack"));
    m_captureTrack = nullptr;
    didChange(QStringLiteral("theCaptureTrack"));
}

void FWTMovie::releaseTrashTrackArray() { m_trashTrackArray.clear(); }

void FWTMovie::setHasSoundTrack(bool has) {
    setKeyValue(QStringLiteral("hasSoundTrack"), m_hasSoundTrack, has);
    // Turning the flag off also turns soundtrack playback off.
    if (!has)
        setPlaybackPlaysSoundtrack(false);
}

void FWTMovie::updateHasSoundTrack() {
    const bool has = firstTrackForRole(FWTMovieTrack::SoundTrackRole) != nullptr;
    // The setter runs only on a change, so observers see no repeated notifications.
    if (has != m_hasSoundTrack)
        setHasSoundTrack(has);
}

void FWTMovie::setHasCueVideoTrack(bool has) {
    setKeyValue(QStringLiteral("hasCueVideoTrack"), m_hasCueVideoTrack, has);
}

void FWTMovie::updateHasCueVideoTrack() {
    FWTMovieTrack* rotoscope = trackForRoleCueVideoTrack();
    // Needs both the track object and its underlying track; the window view below is refreshed on
    // every call.
    const bool has = rotoscope && rotoscope->theTrack();
    if (has != m_hasCueVideoTrack)
        setHasCueVideoTrack(has);
    if (m_windowController)
        m_windowController->updateCueVideoTextureView();
}

// --- background and foreground ---

FWTMovieTrack* FWTMovie::getFirstTrackInLayerOrder(int order) const {
    // The capture layer is 0 without a capture track. The last matching track in array order wins.
    // A match needs a positive layer; order 1 needs a layer below the capture layer, order 0 one
    // above it. With capture layer 5 and layers 3 and 7, order 1 picks 3 and order 0 picks 7. With
    // no capture track, order 1 never matches and order 0 takes any positive layer.
    const int c = m_captureTrack ? m_captureTrack->layer() : 0;
    FWTMovieTrack* answer = nullptr;
    for (const TrackPtr& t : m_trackArray) {
        if (t.get() == m_captureTrack || !t->isVideoTrack())
            continue;
        const int l = t->layer();
        if (l > 0 && (order == 1 ? c > l : c < l))
            answer = t.get();
    }
    return answer;
}

void FWTMovie::updateBackgroundForegroundTracksMovies() {
    // One table drives both sides: order 0 is the background, order 1 the foreground.
    struct Side {
        const char* key;
        TrackPtr* selected;
        void (FWTMovie::*setHas)(bool);
        int order;
    };
    const Side sides[] = {
        {"selectedBackgroundTrack", &m_selectedBackgroundTrack, &FWTMovie::setHasBackgroundTracks, 0},
        {"selectedForegroundTrack", &m_selectedForegroundTrack, &FWTMovie::setHasForegroundTracks, 1},
    };
    for (const Side& side : sides) {
        FWTMovieTrack* chosen = getFirstTrackInLayerOrder(side.order);
        // Compares raw pointers. On a change, the stored shared pointer is looked up again by
        // identity and the has-flag follows whether anything was chosen.
        if (chosen != side.selected->get()) {
            const QString key = QString::fromLatin1(side.key);
            willChange(key);
            *side.selected = trackForIdentity(quintptr(chosen));
            didChange(key);
            (this->*side.setHas)(chosen != nullptr);
        }
        // Rebuilt on every call: an edit of a chosen track changes the composite even when
        // the choice stays.
        if (chosen) {
            setTracksMovie(side.order, createNewTracksMovie(side.order));
            // Asks for a background or a foreground refresh according to the side.
            requestMovieDisplayUpdate(false, side.order == 0, side.order == 1);
        } else {
            setTracksMovie(side.order, nullptr);
        }
    }
}

// Uses the same layer filter as getFirstTrackInLayerOrder and also requires playback to be
// enabled, so a chosen track can still give a null movie.
std::unique_ptr<moviekit::Movie> FWTMovie::createNewTracksMovie(int order) {
    const int captureLayer = m_captureTrack ? m_captureTrack->layer() : 0;
    std::unique_ptr<moviekit::Movie> movie;
    moviekit::Track* placeholder = nullptr;
    // Loops over a copy of the array, so changes to it during addShadowTrackToMovie cannot break
    // the loop.
    for (const TrackPtr& t : TrackArray(m_trackArray)) {
        if (t.get() == m_captureTrack || !t->isVideoTrack() || !t->playbackEnabled())
            continue;
        const int layer = t->layer();
        if (layer <= 0 || !(order == 1 ? captureLayer > layer : captureLayer < layer))
            continue;
        if (!movie) {
            movie = moviekit::Movie::newMovie();
            movie->setActive(true);
            // The first track's type, at the project's size, drawing pre-multiplied black.
            placeholder = FWTMovieTrack::addTrackOfType(t->mediaType(), movie.get(),
                                                        moviekit::TimeScale(m_movieFrameRate * FWTFrameDuration),
                                                        movieSize(), 0, moviekit::GraphicsMode::PremulBlackAlpha);
        }
        t->addShadowTrackToMovie(movie.get(), false, false, 0, false, true);
    }
    if (!movie)
        return nullptr;
    // The placeholder made with the first track leaves once every shadow track is in.
    if (placeholder)
        movie->disposeTrack(placeholder);
    // One frame after the project's time, in the new movie's units.
    if (m_theMovie && m_theMovie->timeScale() > 0) {
        // The guard on timeScale avoids a division by zero. At time 500 on scale 600 with a
        // duration of 100, this is 600/600 = 1 s, which becomes 1200 on a new scale of 1200.
        const float seconds = float(m_theMovie->currentTime() + FWTFrameDuration) / float(m_theMovie->timeScale());
        movie->setCurrentTime(moviekit::TimeValue(float(movie->timeScale()) * seconds));
    }
    return movie;
}

void FWTMovie::setBackgroundTracksMovie(std::unique_ptr<moviekit::Movie> movie) { setTracksMovie(0, std::move(movie)); }

void FWTMovie::setForegroundTracksMovie(std::unique_ptr<moviekit::Movie> movie) { setTracksMovie(1, std::move(movie)); }

void FWTMovie::setTracksMovie(int order, std::unique_ptr<moviekit::Movie> movie) {
    std::unique_ptr<moviekit::Movie>& stored = order == 0 ? m_backgroundTracksMovie : m_foregroundTracksMovie;
    // Two unique_ptrs compare equal only when both are null, so only clearing an already empty
    // slot returns early.
    if (movie == stored)
        return;
    // The old movie stays alive until the texture has let go of it.
    std::unique_ptr<moviekit::Movie> old = std::exchange(stored, std::move(movie));
    FWTMovieTexture* texture = order == 0 ? backgroundTracksDXTexture() : foregroundTracksDXTexture();
    // The texture lets go of the old movie before it goes: its decoders refer to that movie.
    texture->setTextureMovie(nullptr);
    old.reset();
    // Installs the new movie, which may be null.
    texture->installMovieDrawing(stored.get(), true);
    // Without a composite the picture of the one before must not stay on show.
    if (!stored)
        texture->clearTexture();
}

void FWTMovie::addSoundTracksToMovie(moviekit::Movie* movie) {
    // Stops in debug builds; in release builds a null movie returns quietly.
    Q_ASSERT_X(movie != nullptr, "Sources/FWTMovie", "movie != NULL");
    if (!movie)
        return;
    // Loops over a copy of the array. Only FWTSoundTrack instances with playback enabled are
    // added, with the first flag true, unlike the video shadow tracks.
    for (const TrackPtr& t : TrackArray(m_trackArray))
        if (qobject_cast<FWTSoundTrack*>(t.get()) && t->playbackEnabled())
            t->addShadowTrackToMovie(movie, true, false, 0, false, true);
}

std::unique_ptr<moviekit::Movie> FWTMovie::createCloneMovie() const {
    return DXUQuickTimeMovie::createCloneOfMovie(m_theMovie.get());
}

// --- notification handlers ---

void FWTMovie::structuralTrackChange() {
    // The flags are brought up to date first, then the composites, and last the window's capture
    // source.
    updateHasSoundTrack();
    updateHasCueVideoTrack();
    updateBackgroundForegroundTracksMovies();
    if (m_windowController)
        m_windowController->setupCaptureSource();
}

// Removals and imports share the same refresh.
void FWTMovie::trackRemoved() { structuralTrackChange(); }
void FWTMovie::trackImportedNotification() { structuralTrackChange(); }

void FWTMovie::trackEditedNotifcation(QObject* sender) {
    // Capture-track edits are left to captureTrackFinishedEditing, which is registered in
    // createTrackForRole. Without a project movie nothing happens.
    if (!m_theMovie || sender == static_cast<QObject*>(m_captureTrack))
        return;
    updateBackgroundForegroundTracksMovies();
    requestMovieDisplayUpdate(true, true, true);
}

// --- media import ---

int16_t FWTMovie::importMediaFromFilePath(const QString& path, uint32_t role, int trackLayerType,
                                          bool isOriginalDraxoMedia, bool withNewUndoPoint) {
    // An empty path is refused before any undo point or track is made.
    if (path.isEmpty())
        return moviekit::Result::ParameterError;
    // Sound roles take the file's sound; every other role its picture.
    moviekit::FourCC mediaType = role == FWTMovieTrack::SoundTrackRole || role == FWTMovieTrack::CueVideoSyncSoundRole
                                     ? moviekit::MediaType::Sound
                                     : moviekit::MediaType::Video;
    // Both roles are settled by the suffix: "qtz" gives Composition media on CueVideoRole. A
    // suffix listed by QImageReader, such as "png", gives ImageTrackRole. Anything else, such as
    // "mov", stays CueVideoRole video.
    if (role == FWTMovieTrack::CueVideoRole || role == FWTMovieTrack::ImageTrackRole) {
        const QString extension = QFileInfo(path).suffix();
        role = FWTMovieTrack::CueVideoRole;
        if (extension == QLatin1String("qtz")) {
            mediaType = FWTMediaType::Composition;
        } else {
            const auto types = QImageReader::supportedImageFormats();
            if (std::any_of(types.begin(), types.end(),
                            [&](const QByteArray& type) { return QString::fromLatin1(type) == extension; }))
                role = FWTMovieTrack::ImageTrackRole;
        }
    }
    // The class is looked up first, so an undo point is only made when a class exists.
    const QString className = FWTMovieTrack::classForTrackRole(role, mediaType);
    // The undo point comes before the track exists, so that undo removes the new track.
    if (withNewUndoPoint && !className.isEmpty())
        createNewUndoPoint();
    FWTMovieTrack* track = createTrackForRole(role, mediaType, true);
    if (!track) {
        // An empty class name returns 0, with nothing created; a missing class in the build is
        // logged and returns 1012.
        if (className.isEmpty())
            return 0; // compositions: no class takes them
        DXLog(QStringLiteral("%s - No track class %@ in this build"), __func__, className);
        return 1012;
    }
    track->setTrackLayerType(trackLayerType);
    track->setOriginalMediaFilePath(path);
    track->setisOriginalDraxoMedia(isOriginalDraxoMedia);
    // A result of 0 is success; any other result disposes of the new track.
    const int16_t result = track->importFromPath(path, false);
    if (result != 0) {
        // Nothing of the failed import stays: the track was made for it.
        disposeTrack(track);
        // The track sat briefly in the active array, so the composites are rebuilt without it.
        updateBackgroundForegroundTracksMovies();
    }
    return result;
}
