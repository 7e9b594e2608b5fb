/*
 * Ties one project track object to a toolbox track in the project movie, with an optional shadow
 * track and an optional child track that follows its offset, enabled state and removal. A table
 * indexed by role decides each role's class, layer, graphics mode and yes/no traits. Import runs
 * from importFromPath() through importFromMovie() to importFromTrack(), which replaces the track's
 * content and restores a snapshot on failure. State is saved as a user-data dictionary and as
 * per-object snapshot undo entries. Every notification goes through postNotificationNamed(), so
 * m_sending silences them all while stored state is being applied.
 */
#include "FWTMovieTrack.h"

#include "FWTCaptureTrack.h"
#include "FWTCueVideoTrack.h"
#include "FWTImageTrack.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieWindowDelegate.h"
#include "FWTQuartzCompositionTrack.h"
#include "FWTShadowPlayback.h"
#include "FWTSoundTrack.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"
#include "UQuickTimeMovie.h"

#include "LocalizedString.h"
#include "Movie.h"
#include "MovieImporter.h"
#include "NotificationCenter.h"
#include "Track.h"

#include <QHash>
#include <QMutex>
#include <QTimer>

#include <algorithm>
#include <array>

using moviekit::FourCC;
namespace Result = moviekit::Result;

namespace {

// One row of the role table. The six yes/no columns are indexed by role − 1; "other" roles
// answer the last row.
struct RoleRow {
    // The role's text, which stringForRole() puts into the per-role notification names; it is
    // empty for role 3 and for the other roles.
    const char* name;
    // Registry keys for the class that classForTrackRole() picks for a video or a sound track of
    // the role; null means the role has no track of that media.
    const char* videoClass;
    const char* soundClass;
    // One column for each yes/no lookup below, in the same order: enabled, shadow movie, shadow
    // track, visual, child import, singleton.
    bool enabled;
    bool shadowMovie;
    bool shadowTrack;
    bool visual;
    bool childImport;
    bool singleton;
};

// Row n serves role n: role 2, for example, maps video to FWTCueVideoTrack, starts disabled, has a
// shadow movie and a shadow track, and allows a child track import.
constexpr std::array<RoleRow, 8> kRoles{{
    {"Capture Track", "FWTCaptureTrack", nullptr, true, false, false, true, false, true},
    {"Cue Video", "FWTCueVideoTrack", nullptr, false, true, true, true, true, false},
    {"", nullptr, nullptr, true, true, true, true, false, true},
    {"Cue Video Sync", "FWTCueVideoTrack", nullptr, false, true, false, false, true, true},
    {"Sound Track", nullptr, "FWTSoundTrack", false, true, true, false, false, true},
    {"Paint Track", nullptr, nullptr, true, false, false, true, false, true},
    {"Image Track", "FWTImageTrack", nullptr, false, false, true, true, false, false},
    {"Cue Video Sync Sound Track", nullptr, "FWTSoundTrack", false, false, true, false, false, false},
}};
// Answers roles 0 and above 8 in every lookup that goes through row(); classForTrackRole() turns
// those roles away before reaching it.
constexpr RoleRow kOtherRole{"", nullptr, nullptr, true, true, true, true, false, true};

const RoleRow& row(uint32_t role) { return role >= 1 && role <= kRoles.size() ? kRoles[role - 1] : kOtherRole; }

// Maps the class names from the role table to makers; the mutex guards registrations against
// lookups running on other threads.
struct Registry {
    QMutex mutex;
    QHash<QString, FWTMovieTrack::Maker> makers;
};

Registry& registry() {
    // Built once on first use with the five built-in classes; the heap object is never deleted, so
    // it outlives other statics that may still look up makers.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->makers.insert(QStringLiteral("FWTCaptureTrack"), [] { return std::make_shared<FWTCaptureTrack>(); });
        reg->makers.insert(QStringLiteral("FWTImageTrack"), [] { return std::make_shared<FWTImageTrack>(); });
        reg->makers.insert(QStringLiteral("FWTSoundTrack"), [] { return std::make_shared<FWTSoundTrack>(); });
        reg->makers.insert(QStringLiteral("FWTCueVideoTrack"), [] { return std::make_shared<FWTCueVideoTrack>(); });
        reg->makers.insert(QStringLiteral("FWTQuartzCompositionTrack"),
                           [] { return std::make_shared<FWTQuartzCompositionTrack>(); });
        return reg;
    }();
    return *r;
}

// Looks up a UI string in the FWTDocument table by its English text, and passes the same text as
// the third argument.
QString documentText(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

} // namespace

FWTMovieTrack::FWTMovieTrack(FourCC mediaType) : m_mediaType(mediaType) {
    // Registers TrackEditState with Qt's type system, because the undo entries below store it
    // inside a QVariant.
    qRegisterMetaType<moviekit::TrackEditState>();
    // Tracks whose content follows the capture track's length hear of its edits.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FWTTrackEditedNotificationFormat.arg(stringForRole(CaptureRole)), nullptr,
        [this](const platform::Notification&) { captureTrackEditedNotification(); });
}

// Observing stops before the shadow movie is released, so no capture-edit notification can reach a
// half-destroyed object.
FWTMovieTrack::~FWTMovieTrack() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    releaseShadowMovie();
}

// --- role tables ---

QString FWTMovieTrack::classForTrackRole(uint32_t role, FourCC mediaType) {
    // Only roles 1 to 8 have classes, and only video or sound media picks a column; every other
    // media type gets an empty name.
    if (role < 1 || role > kRoles.size())
        return {};
    const RoleRow& r = row(role);
    const char* name = mediaType == moviekit::MediaType::Video   ? r.videoClass
                       : mediaType == moviekit::MediaType::Sound ? r.soundClass
                                                                 : nullptr;
    return name ? QString::fromLatin1(name) : QString();
}

// Capture and paint tracks get fixed layers, while cue video and image tracks depend on the layer
// type: an image track gets 1 in the foreground, 30 in the background and 0 otherwise.
int16_t FWTMovieTrack::qtLayerForTrackRole(uint32_t role, int trackLayerType) {
    switch (role) {
    case CaptureRole:
        return 22;
    case CueVideoRole:
    case ImageTrackRole:
        return trackLayerType == BackgroundLayer ? 30 : trackLayerType == ForegroundLayer ? 1 : 0;
    case PaintTrackRole:
        return 5;
    default:
        return 0;
    }
}

// Straight alpha is used where a track's pixels lie over others: always for capture and paint, for
// cue video and image only in the foreground, and 0 for everything else.
int16_t FWTMovieTrack::graphicsModeForRole(uint32_t role, int trackLayerType) {
    switch (role) {
    case CaptureRole:
    case PaintTrackRole:
        return moviekit::GraphicsMode::StraightAlpha;
    case CueVideoRole:
    case ImageTrackRole:
        return trackLayerType == ForegroundLayer ? moviekit::GraphicsMode::StraightAlpha : 0;
    default:
        return 0;
    }
}

bool FWTMovieTrack::trackEnabledForRole(uint32_t role) { return row(role).enabled; }
bool FWTMovieTrack::hasShadowMovieForRole(uint32_t role) { return row(role).shadowMovie; }
bool FWTMovieTrack::hasShadowTrackForRole(uint32_t role) { return row(role).shadowTrack; }
bool FWTMovieTrack::hasVisualContentForRole(uint32_t role) { return row(role).visual; }
bool FWTMovieTrack::allowChildTrackImportForRole(uint32_t role) { return row(role).childImport; }
bool FWTMovieTrack::isTrackSingeltonForRole(uint32_t role) { return row(role).singleton; }
QString FWTMovieTrack::stringForRole(uint32_t role) { return QString::fromLatin1(row(role).name); }

// Adds or replaces a maker; a later registration under the same name wins over an earlier one.
void FWTMovieTrack::registerTrackClass(const QString& className, Maker maker) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.makers.insert(className, std::move(maker));
}

// Returns null when the role and media have no class, the class has no maker, or the maker returns
// null; otherwise the new track already carries the role. Example: role 5 with sound media gives
// an FWTSoundTrack.
std::shared_ptr<FWTMovieTrack> FWTMovieTrack::movieTrackForRole(uint32_t role, FourCC mediaType) {
    const QString className = classForTrackRole(role, mediaType);
    if (className.isEmpty())
        return nullptr;
    Maker maker;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        // The maker is copied out so that it runs without the registry lock, which lets a maker
        // register classes itself.
        maker = r.makers.value(className);
    }
    if (!maker)
        return nullptr;
    auto track = maker();
    if (track)
        track->setTrackRole(role);
    return track;
}

// --- fields ---

bool FWTMovieTrack::isSoundTrack() const { return m_mediaType == moviekit::MediaType::Sound; }

// Composition tracks count as video here, although classForTrackRole() maps only plain video
// media.
bool FWTMovieTrack::isVideoTrack() const {
    return m_mediaType == moviekit::MediaType::Video || m_mediaType == FWTMediaType::Composition;
}

// Only a real change re-derives the offset string. Unlike setTrackOffset(), this neither moves the
// child nor updates shadows or posts notifications.
void FWTMovieTrack::setOffset(double offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    updateOffsetString();
}

// Formats the offset as timecode at the stop-motion movie's frame rate. Without a movie, with a
// zero rate, or when formatting fails, the text stays 00:00:00:00.
void FWTMovieTrack::updateOffsetString() {
    const unsigned rate = m_stopMotionMovie ? m_stopMotionMovie->movieFrameRate() : 0;
    QString text = QStringLiteral("00:00:00:00");
    if (rate > 0) {
        // The conversion truncates toward zero: 2.5 s at 24 fps gives frame 60, and 0.99 s gives
        // frame 23.
        const long frame = long(double(rate) * m_offset);
        if (auto t = DXUQuickTimeMovie::timeCodeStringForFrame(frame, long(rate), true, true))
            text = *t;
    }
    setKeyValue(QStringLiteral("offsetString"), m_offsetString, text);
}

void FWTMovieTrack::setOffsetString(const QString& text) {
    // A null string resets the offset to 0 as a final edit, without creating an undo point.
    if (text.isNull()) {
        setTrackOffset(0, true);
        return;
    }
    if (text == m_offsetString)
        return;
    const long rate = m_stopMotionMovie ? long(m_stopMotionMovie->movieFrameRate()) : 0;
    TimeCodeTime tc;
    long frame = 0;
    // Text that cannot be parsed, or a missing frame rate, only logs the problem; the offset and
    // its string stay as they were.
    if (rate <= 0 || DXUQuickTimeMovie::timeCodeStringToTCT(text, rate, &tc, &frame) != 0) {
        DXLog(QStringLiteral("Can't convert Track-Offset-String: '%@'"), text);
        return;
    }
    // The undo point is made before the change, so undo returns to the old offset.
    if (m_stopMotionMovie)
        m_stopMotionMovie->createNewUndoPoint();
    // For example, frame 48 at 24 fps becomes an offset of 2.0 s.
    setTrackOffset(double(frame) / double(rate), true);
}

// The child moves by the same delta rather than to the same value, which keeps its relative
// position: moving the parent from 1.0 to 1.5 moves a child at 3.0 to 3.5. Shadows and the edited
// notification follow only a final change, so intermediate calls can pass isFinal false.
void FWTMovieTrack::setTrackOffset(double offset, bool isFinal) {
    const double old = m_offset;
    setOffset(offset);
    if (m_childTrack)
        m_childTrack->setTrackOffset(m_childTrack->offset() + (offset - old), isFinal);
    if (isFinal) {
        updateShadows();
        sendTrackEditedNotification();
    }
}

// The child receives the value even when this track's flag did not change, which brings a child
// that differs back into step.
void FWTMovieTrack::setPlaybackEnabled(bool enabled) {
    if (enabled != m_playbackEnabled) {
        willChange(QStringLiteral("playbackEnabled"));
        m_playbackEnabled = enabled;
        didChange(QStringLiteral("playbackEnabled"));
        updateShadowTrack();
        if (enabled)
            sendTrackEnabledNotification();
        else
            sendTrackDisabledNotification();
    }
    if (m_childTrack)
        m_childTrack->setPlaybackEnabled(enabled);
}

// Redraws the shadow movie at the current frame view, so the one-frame shift shows at once.
void FWTMovieTrack::setShadowMovieIsOneFrameAhead(bool ahead) {
    if (ahead == m_shadowMovieIsOneFrameAhead)
        return;
    m_shadowMovieIsOneFrameAhead = ahead;
    if (m_stopMotionMovie)
        shadowMovieGotoFrame(m_stopMotionMovie->frameView());
    sendTrackEditedNotification();
}

void FWTMovieTrack::setTrackLoops(bool loops) {
    if (loops == m_trackLoops)
        return;
    willChange(QStringLiteral("trackLoops"));
    m_trackLoops = loops;
    didChange(QStringLiteral("trackLoops"));
    updateShadows();
}

// Takes the project movie from the stop-motion movie on first need and keeps it. Afterwards only
// setTheTrack(), updateMembersFromTrack(), the setup and the save-as handling replace the cached
// pointer.
moviekit::Movie* FWTMovieTrack::theMovie() {
    if (!m_theMovie && m_stopMotionMovie)
        m_theMovie = m_stopMotionMovie->theMovie();
    return m_theMovie;
}

// Re-derives the ID, movie and layer from the track, and zeroes all three when the track is null.
// Observers of trackId and layer each get one nested will/did pair.
void FWTMovieTrack::setTheTrack(moviekit::Track* track) {
    if (track == m_theTrack)
        return;
    willChange(QStringLiteral("trackId"));
    willChange(QStringLiteral("layer"));
    m_theTrack = track;
    m_trackId = track ? int(track->id()) : 0;
    m_theMovie = track ? track->movie() : nullptr;
    m_layer = track ? track->layer() : 0;
    didChange(QStringLiteral("layer"));
    didChange(QStringLiteral("trackId"));
}

// Does the same as setTheTrack() but without the equality check, for when the held pointer was
// assigned directly, as after an import.
void FWTMovieTrack::updateMembersFromTrack() {
    willChange(QStringLiteral("trackId"));
    willChange(QStringLiteral("layer"));
    m_trackId = m_theTrack ? int(m_theTrack->id()) : 0;
    m_theMovie = m_theTrack ? m_theTrack->movie() : nullptr;
    m_layer = m_theTrack ? m_theTrack->layer() : 0;
    didChange(QStringLiteral("layer"));
    didChange(QStringLiteral("trackId"));
}

// Pushes the new layer into the toolbox track, narrowed to 16 bits.
void FWTMovieTrack::setLayer(int layer) {
    if (layer == m_layer)
        return;
    willChange(QStringLiteral("layer"));
    m_layer = layer;
    if (m_theTrack)
        m_theTrack->setLayer(int16_t(layer));
    didChange(QStringLiteral("layer"));
}

// Stores the ID first and then resolves it in the project movie; an ID of 0, no movie or no
// matching track passes null. When no track was held either, setTheTrack() returns early and the
// unresolved ID stays stored.
void FWTMovieTrack::setTrackId(int id) {
    if (id == m_trackId)
        return;
    m_trackId = id;
    moviekit::Movie* movie = theMovie();
    setTheTrack(id != 0 && movie ? movie->trackByID(uint32_t(id)) : nullptr);
}

// Keeps m_shadowTrackId in step with the pointer; a null track gives 0.
void FWTMovieTrack::setShadowTrack(moviekit::Track* track) {
    if (track == m_shadowTrack)
        return;
    willChange(QStringLiteral("shadowTrackId"));
    m_shadowTrack = track;
    m_shadowTrackId = track ? int(track->id()) : 0;
    didChange(QStringLiteral("shadowTrackId"));
}

void FWTMovieTrack::setShadowTrackId(int id) {
    if (id == m_shadowTrackId)
        return;
    m_shadowTrackId = id;
    moviekit::Movie* movie = theMovie();
    setShadowTrack(id != 0 && movie ? movie->trackByID(uint32_t(id)) : nullptr);
}

// The child's ID is read only when the child is attached.
void FWTMovieTrack::setChildTrack(std::shared_ptr<FWTMovieTrack> child) {
    m_childTrack = std::move(child);
    m_childTrackId = m_childTrack ? m_childTrack->trackId() : 0;
}

// Returns the longest of the main track, the shadow track minus the shadow offset, and the child's
// duration, in seconds. Toolbox units are divided by FWTFrameDuration and then by the rate, so 48
// × FWTFrameDuration units at 24 fps last 2 s. Without a rate only the child counts, and the
// result never drops below 0.
double FWTMovieTrack::duration() {
    const unsigned rate = m_stopMotionMovie ? m_stopMotionMovie->movieFrameRate() : 0;
    double longest = 0;
    if (rate > 0) {
        if (m_theTrack)
            longest = std::max(longest, double(m_theTrack->duration()) / double(FWTFrameDuration) / rate);
        if (m_shadowTrack)
            longest =
                std::max(longest, double(m_shadowTrack->duration()) / double(FWTFrameDuration) / rate - m_shadowOffset);
    }
    if (m_childTrack)
        longest = std::max(longest, m_childTrack->duration());
    return longest;
}

// --- the stored dictionary ---

QVariantMap FWTMovieTrack::trackUserDataDictionary() {
    // Built without object IDs, so the dictionary holds no pointer values and suits storing.
    QVariantMap dictionary;
    addTrackUserDataToDictionary(dictionary, false);
    return dictionary;
}

// The flags, role, offset and layer type are always written. The path is written only when set,
// the track ID and layer only with a toolbox track, the shadow ID only with a shadow track, and
// the child ID only for a child with a nonzero ID. With alowObjectIDs the child's address is added
// as well, which only lookups within the same run can use.
void FWTMovieTrack::addTrackUserDataToDictionary(QVariantMap& d, bool alowObjectIDs) {
    d.insert(FWTTrackOneFrameAheadKey, m_shadowMovieIsOneFrameAhead);
    d.insert(FWTTrackEnabledKey, m_playbackEnabled);
    d.insert(FWTTrackLoopsKey, m_trackLoops);
    d.insert(FWTTrackIsOriginalDraxoMediaKey, m_isOriginalDraxoMedia);
    d.insert(FWTTrackRoleKey, int(m_trackRole));
    d.insert(FWTTrackOffsetKey, m_offset);
    d.insert(FWTTrackLayerTypeKey, m_trackLayerType);
    if (!m_originalMediaFilePath.isEmpty())
        d.insert(FWTTrackOriginalMediaFilePathKey, m_originalMediaFilePath);
    if (m_theTrack) {
        d.insert(FWTTrackIDKey, int(m_theTrack->id()));
        d.insert(FWTTrackLayerKey, m_layer);
    }
    if (m_shadowTrack)
        d.insert(FWTShadowTrackIDKey, int(m_shadowTrack->id()));
    if (m_childTrack && m_childTrack->trackId() != 0) {
        d.insert(FWTChildTrackIDKey, qint64(m_childTrack->trackId()));
        if (alowObjectIDs)
            d.insert(FWTChildTrackObjectKey, qint64(quintptr(m_childTrack.get())));
    }
}

// Rebuilds the object from a stored dictionary against the given movie. Notifications are silenced
// while it runs and restored to their earlier setting afterwards; a null movie leaves everything
// unchanged.
void FWTMovieTrack::setupWithUserDataDictionary(const QVariantMap& d, moviekit::Movie* movie) {
    if (!movie)
        return;
    const bool wasSending = m_sending;
    m_sending = false;
    m_theMovie = movie;
    setTrackLayerType(d.value(FWTTrackLayerTypeKey).toInt());
    setOffset(d.value(FWTTrackOffsetKey).toDouble());
    // Without this key, the shadow track already held is kept.
    if (d.contains(FWTShadowTrackIDKey))
        setShadowTrack(movie->trackByID(d.value(FWTShadowTrackIDKey).toUInt()));
    setPlaybackEnabled(d.value(FWTTrackEnabledKey).toBool());
    setShadowMovieIsOneFrameAhead(d.value(FWTTrackOneFrameAheadKey).toBool());
    setOriginalMediaFilePath(d.value(FWTTrackOriginalMediaFilePathKey).toString());
    setisOriginalDraxoMedia(d.value(FWTTrackIsOriginalDraxoMediaKey).toBool());
    setTrackLoops(d.value(FWTTrackLoopsKey).toBool());
    // Reassigned right before the ID lookup, so that setTrackId() resolves the ID in this movie.
    m_theMovie = movie;
    // The lookup runs even when the ID is the one already held: the movie is a new one.
    m_trackId = 0;
    m_theTrack = nullptr;
    setTrackId(d.value(FWTTrackIDKey).toInt());
    setChildTrackId(d.value(FWTChildTrackIDKey).toInt());
    m_sending = wasSending;
}

// --- import ---

int16_t FWTMovieTrack::importFromPath(const QString& path, bool withNewUndoPoint) {
    // Returns 0 on success, 1000 when the file can be neither opened nor imported, and otherwise
    // the code from importFromMovie(). Only a successful import records the path; the source movie
    // is owned here and freed on return.
    std::unique_ptr<moviekit::Movie> source;
    moviekit::ResultCode error = Result::NoError;
    // Project-format files open as they are; anything else FFmpeg reads is imported.
    if (moviekit::Movie::canOpenFile(path))
        source = DXUQuickTimeMovie::createMovieFromPath(path, 1, nullptr, nullptr, &error);
    else
        source = moviekit::MovieImporter::importFile(path, &error);
    if (!source)
        return 1000;
    const int16_t result = importFromMovie(source.get(), withNewUndoPoint);
    if (result == 0)
        m_originalMediaFilePath = path;
    return result;
}

// Takes the first track of this track's media type from the movie, or returns 1006 when there is
// none. The import runs inside a grouped progress mode titled by role. On success it adopts the
// movie's loop mode, and for roles that allow child import it brings the movie's first sound track
// in as a child.
int16_t FWTMovieTrack::importFromMovie(moviekit::Movie* movie, bool withNewUndoPoint) {
    moviekit::Track* source = DXUQuickTimeMovie::getFirstTrackOfMovie(movie, m_mediaType);
    if (!source)
        return 1006;
    FWTMovieWindowDelegate* ui = m_stopMotionMovie ? m_stopMotionMovie->windowController() : nullptr;
    QString word;
    switch (m_trackRole) {
    case CueVideoRole:
        word = documentText("Video");
        break;
    case CueVideoSyncRole:
        word = documentText("Rotoscope");
        break;
    case SoundTrackRole:
        word = documentText("Soundtrack");
        break;
    case ImageTrackRole:
        word = documentText("Image");
        break;
    default:
        word = QStringLiteral("an unknown type");
    }
    // The role word replaces %@ after translation, so translated strings must keep the
    // placeholder.
    if (ui)
        ui->beginGroupedProgressMode(documentText("Importing %@ File").replace(QStringLiteral("%@"), word));

    int16_t result = importFromTrack(source, withNewUndoPoint);
    if (result == 0) {
        if (DXUQuickTimeMovie::getLoopModeOfMovie(movie) > 0)
            setTrackLoops(true);
        if (allowChildTrackImportForRole(m_trackRole) && m_stopMotionMovie) {
            moviekit::Track* sound = DXUQuickTimeMovie::getFirstTrackOfMovie(movie, moviekit::MediaType::Sound);
            FWTMovieTrack* child =
                sound ? m_stopMotionMovie->createTrackForRole(CueVideoSyncSoundRole, moviekit::MediaType::Sound, false)
                      : nullptr;
            // A failed child import disposes of the child and makes the child's code the result,
            // while the main track stays imported.
            if (child) {
                const int16_t childResult = child->importFromTrack(sound, false);
                if (childResult != 0) {
                    m_stopMotionMovie->disposeTrack(child);
                    result = childResult;
                } else {
                    // The child is fetched again as a shared pointer through the movie's identity
                    // lookup, because createTrackForRole() hands out a raw pointer.
                    setChildTrack(m_stopMotionMovie->trackForIdentity(quintptr(child)));
                }
            }
        }
    }
    // Shadows are updated and notifications posted even on failure, so listeners see whatever
    // state the track ended in.
    updateShadows();
    if (ui)
        ui->endGroupedProgressMode();
    sendTrackEditedNotification();
    sendTrackImportedNotification();
    return result;
}

// Replaces the track's content with the whole of source. It snapshots the undo data, empties the
// current content, adds a toolbox track with the role's layer and graphics mode, and inserts the
// full source. Returns 1006 without a source or project movie, 1012 when no track could be added,
// and otherwise the insert's code.
int16_t FWTMovieTrack::importFromTrack(moviekit::Track* source, bool withNewUndoPoint) {
    FWTMovie* movie = m_stopMotionMovie;
    if (!source || !movie || !movie->theMovie())
        return 1006;
    FWTMovieWindowDelegate* ui = movie->windowController();
    // This is only a warning; the import goes on.
    if (source->mediaType() == moviekit::MediaType::Video && !DXUQuickTimeMovie::isTrackThreadSafe(source)) {
        DXLog(QStringLiteral("Imported track media is not thread safe! (TrackRole=%d, TrackLayerType=%d"),
              int(m_trackRole), m_trackLayerType);
        if (ui)
            ui->showAlert(documentText("Some features not available."),
                          documentText("Due to format limitations of the file, Framewright will not be able to "
                                       "display thumbnails and/or render the playback movie in the background. "
                                       "Apart from those limitations you will be able to use the file in "
                                       "Framewright."),
                          documentText("Continue"));
    }

    const bool hadTrack = m_theTrack != nullptr;
    if (withNewUndoPoint)
        movie->createNewUndoPoint();
    // Remembered so that a failed import can put the object back into the trash it came from.
    const bool wasInTrash = movie->isTrackObjectInTrash(this);

    // The snapshot is taken before removeTrackContent(), which trashes the object and drops its
    // toolbox track, shadows and child.
    QVariantMap backup;
    addUndoDataToDictionary(backup);
    removeTrackContent();
    // removeTrackContent() moved this object to the trash, so it is made active again before the
    // new track is added.
    movie->reactivateTrackObjectFromTrash(this);

    int16_t result = 0;
    moviekit::Movie* project = movie->theMovie();
    // Uses the source media's time scale, or 600 when the source has no media.
    moviekit::Track* track = addTrackOfType(m_mediaType, project, source->media() ? source->media()->timeScale() : 600,
                                            movie->movieSize(), qtLayerForTrackRole(m_trackRole, m_trackLayerType),
                                            graphicsModeForRole(m_trackRole, m_trackLayerType));
    if (!track) {
        result = 1012;
    } else {
        if (ui)
            ui->setProgress(-1, 0, 2);
        track->media()->beginEdits();
        result = track->insertSegment(*source, 0, source->duration(), 0);
        track->media()->endEdits();
        if (ui)
            ui->setProgress(-1, 2, 2);
        // The enabled state follows the role table, and it is set even before a failed track is
        // disposed of.
        track->setEnabled(trackEnabledForRole(m_trackRole));
        if (result != 0) {
            project->disposeTrack(track);
            track = nullptr;
        }
    }

    if (result == 0) {
        // A fresh track starts at offset 0. A replaced one keeps its offset unless the new content
        // would end before time 0: a 1800-unit track at time scale 600 lasts 3 s, so with an
        // offset of −5 it resets to 0.
        if (!hadTrack) {
            setOffset(0);
        } else {
            // Integer division truncates to whole seconds, and max(1, …) keeps a zero time scale
            // from dividing by zero.
            const moviekit::TimeValue seconds = track->duration() / std::max(1, project->timeScale());
            if (double(seconds) + m_offset < 0)
                setOffset(0);
        }
        // Assigned directly inside a theTrack change; updateMembersFromTrack() then fills in the
        // ID, movie and layer.
        willChange(QStringLiteral("theTrack"));
        m_theTrack = track;
        didChange(QStringLiteral("theTrack"));
        updateMembersFromTrack();
        postTrackImport();
        return 0;
    }

    // Failed: the track gets back what it had.
    const bool sending = m_sending;
    // The snapshot is restored with notifications silenced, and the object is trashed again if it
    // was trashed before.
    m_sending = false;
    useUndoData(backup);
    m_sending = sending;
    if (wasInTrash)
        movie->moveTrackObjectToTrash(this);
    return result;
}

// --- removal ---

void FWTMovieTrack::removeTrackWithNewUndo(bool newUndo, bool sendingNotifications) {
    // Without notifications, the flag is switched back on at the end whatever its value was
    // before; with notifications, it is left untouched.
    if (!sendingNotifications)
        m_sending = false;
    if (newUndo && m_stopMotionMovie)
        m_stopMotionMovie->createNewUndoPoint();
    // The child is removed first and without its own undo point, since this call already made the
    // one point for both.
    if (m_childTrack) {
        m_childTrack->removeTrackWithNewUndo(false, sendingNotifications);
        setChildTrack(nullptr);
    }
    removeTrackContent();
    setOffset(0);
    setTrackId(0);
    setLayer(0);
    setPlaybackEnabled(false);
    if (sendingNotifications) {
        sendTrackEditedNotification();
        sendTrackRemovedNotification();
    } else {
        m_sending = true;
    }
}

// Trashes the object, empties and detaches its toolbox track, disposes of the shadows, and empties
// and detaches the child recursively.
void FWTMovieTrack::removeTrackContent() {
    if (m_stopMotionMovie)
        m_stopMotionMovie->moveTrackObjectToTrash(this);
    if (m_theTrack) {
        // The emptied toolbox track stays in the project movie: undo finds it by its ID.
        if (m_theTrack->duration() > 0)
            m_theTrack->deleteSegment(0, m_theTrack->duration());
        setTheTrack(nullptr);
    }
    disposeShadows();
    if (m_childTrack) {
        m_childTrack->removeTrackContent();
        setChildTrack(nullptr);
    }
}

// Unlike removeTrackContent(), this disposes of the toolbox track from its movie entirely and
// never touches the trash; the child is detached but not disposed of.
void FWTMovieTrack::disposeAll() {
    if (m_theTrack) {
        moviekit::Track* track = m_theTrack;
        setTheTrack(nullptr);
        if (track->movie())
            track->movie()->disposeTrack(track);
    }
    disposeShadows();
    setChildTrack(nullptr);
}

// Only stops observing; the destructor releases the shadow movie.
void FWTMovieTrack::cleanup() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

// --- saving ---

void FWTMovieTrack::didChangeQTMovie() {
    // Re-announces the track and the shadow ID so observers re-read them for the changed movie,
    // then rebuilds the shadows.
    announce(QStringLiteral("theTrack"));
    announce(QStringLiteral("shadowTrackId"));
    updateShadows();
}

// Re-resolves both tracks by their stored IDs in the movie from save-as, without change
// announcements. An ID of 0, or a track the movie lacks, leaves that pointer null.
void FWTMovieTrack::newQTMovieAfterSaveAsOperation(moviekit::Movie* movie) {
    m_theMovie = movie;
    m_theTrack = nullptr;
    m_shadowTrack = nullptr;
    if (movie && m_trackId != 0)
        m_theTrack = movie->trackByID(uint32_t(m_trackId));
    if (movie && m_shadowTrackId != 0)
        m_shadowTrack = movie->trackByID(uint32_t(m_shadowTrackId));
}

// --- notifications ---

void FWTMovieTrack::postNotificationNamed(const QString& name) {
    // Every post passes through here with this object as sender, so m_sending silences them all.
    if (!m_sending)
        return;
    platform::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// When sending, the role-specific edited notification is followed by finished-editing. The capture
// track's edited name is the one each track's constructor observes.
void FWTMovieTrack::sendTrackEditedNotification() {
    if (!m_sending)
        return;
    postNotificationNamed(FWTTrackEditedNotificationFormat.arg(stringForRole(m_trackRole)));
    sendTrackFinishedEditingNotification();
}

void FWTMovieTrack::sendTrackFinishedEditingNotification() {
    postNotificationNamed(FWTTrackFinishedEditingNotificationFormat.arg(stringForRole(m_trackRole)));
}

void FWTMovieTrack::sendTrackImportedNotification() { postNotificationNamed(FWTTrackImportedNotification); }
void FWTMovieTrack::sendTrackRemovedNotification() { postNotificationNamed(FWTTrackRemovedNotification); }
void FWTMovieTrack::sendTrackEnabledNotification() { postNotificationNamed(FWTTrackEnabledNotification); }
void FWTMovieTrack::sendTrackDisabledNotification() { postNotificationNamed(FWTTrackDisabledNotification); }

void FWTMovieTrack::sendTrackShadowMovieChangedNotification() {
    postNotificationNamed(FWTTrackShadowMovieChangedNotificationFormat.arg(stringForRole(m_trackRole)));
}

// --- snapshot undo ---

QString FWTMovieTrack::undoDictionaryString() const {
    // Made once: every undo point holds the key, and a shared string costs it nothing.
    if (m_undoDictionaryString.isEmpty())
        m_undoDictionaryString = QString::asprintf("Track %p", static_cast<const void*>(this));
    return m_undoDictionaryString;
}

// Reuses the stored entry when both the edit state and the user data match the last snapshot, so
// an unchanged track shares one map across undo points. The entry goes in under this object's key
// and includes the child's address, which lets useUndoData() find the child.
void FWTMovieTrack::addUndoDataToDictionary(QVariantMap& undoData) {
    std::optional<moviekit::TrackEditState> state;
    if (m_theTrack)
        state = m_theTrack->newEditState();
    QVariantMap userData;
    addTrackUserDataToDictionary(userData, true);
    const auto sameState = [](const std::optional<moviekit::TrackEditState>& a,
                              const std::optional<moviekit::TrackEditState>& b) {
        // Two states are equal when both are empty, or when both hold the same track ID and edit
        // list.
        return a.has_value() == b.has_value() && (!a || (a->trackID == b->trackID && a->edits.isSameListAs(b->edits)));
    };
    if (m_lastUndoEntry.isEmpty() || !sameState(state, m_lastUndoEditState) || userData != m_lastUndoUserData) {
        QVariantMap entry = userData;
        if (state)
            entry.insert(FWTTrackEditStateKey, QVariant::fromValue(*state));
        m_lastUndoEntry = entry;
        m_lastUndoUserData = userData;
        m_lastUndoEditState = state;
    }
    undoData.insert(undoDictionaryString(), m_lastUndoEntry);
}

// Restores the offset, track, layer, layer type, enabled flag and edit list from this object's
// entry, then restores the child from the same dictionary. The key is then removed so the entry is
// applied once. Without an entry, the call only reactivates the object from the trash.
void FWTMovieTrack::useUndoData(QVariantMap& undoData) {
    FWTMovie* movie = m_stopMotionMovie;
    const bool wasInTrash = movie && movie->reactivateTrackObjectFromTrash(this);
    const QString key = undoDictionaryString();
    if (!undoData.contains(key))
        return;
    const QVariantMap entry = undoData.value(key).toMap();
    if (movie)
        m_theMovie = movie->theMovie();
    setOffset(entry.value(FWTTrackOffsetKey).toDouble());
    setTrackId(entry.value(FWTTrackIDKey).toInt());
    setLayer(entry.value(FWTTrackLayerKey).toInt());
    setTrackLayerType(entry.value(FWTTrackLayerTypeKey).toInt());
    setPlaybackEnabled(entry.value(FWTTrackEnabledKey).toBool());
    if (m_theTrack && entry.contains(FWTTrackEditStateKey)) {
        const auto state = entry.value(FWTTrackEditStateKey).value<moviekit::TrackEditState>();
        const moviekit::ResultCode error = m_theTrack->useEditState(state);
        if (error != Result::NoError)
            DXLog(QStringLiteral("Can't use Undo-Data with this track. (Error %d)"), int(error));
    }
    // An entry with a child ID reattaches that child by its stored address and restores it too;
    // without one, any current child is emptied and dropped.
    if (entry.value(FWTChildTrackIDKey).toInt() != 0 && movie) {
        auto child = movie->trackForIdentity(quintptr(entry.value(FWTChildTrackObjectKey).toLongLong()));
        if (child) {
            movie->reactivateTrackObjectFromTrash(child.get());
            setChildTrack(child);
            child->useUndoData(undoData);
        }
    } else if (m_childTrack) {
        m_childTrack->removeTrackContent();
        setChildTrack(nullptr);
    }
    updateShadows();
    sendTrackEditedNotification();
    // A track that came back from the trash is also announced as imported.
    if (wasInTrash)
        sendTrackImportedNotification();
    undoData.remove(key);
}

void FWTMovieTrack::dismissUndoData(QVariantMap&) {
    // The stored edit state shares the edit list; dropping the dictionary frees it.
}

// Undoing past the track's creation empties it with notifications and without a new undo point.
void FWTMovieTrack::youDontExistYet() { removeTrackWithNewUndo(false, true); }
