// FWTMovie: the project file. Create, open (current and older layout), save in place, Save
// As (a flattened copy that replaces the target in one rename), close.
#include "FWTMovie.h"

#include "FWTCaptureTrack.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTMovieTrack.h"
#include "FWTMovieWindowDelegate.h"
#include "FWTSoundTrack.h"

#include "DXLog.h"
#include "DXPathUtils.h"
#include "DXUQuickTimeMovie.h"
#include "FSSpec.h"
#include "InfoPlist.h"

#include "ImageDescription.h"
#include "LocalizedString.h"
#include "Movie.h"
#include "NotificationCenter.h"
#include "Track.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Program-specific error codes. They are returned through the same int16_t as moviekit result
// codes and file-conversion errors, so callers see one numeric space.
constexpr int16_t kErrCannotOpen = 1000;
constexpr int16_t kErrNoVideoTrack = 1001;
constexpr int16_t kErrCannotCreate = 1004;
constexpr int16_t kErrNoMovieFile = 1005;
constexpr int16_t kErrNotDeleted = 1011;
constexpr int16_t kErrCannotMove = 1014;

// Deletions are retried every 0.1 s for up to 3 s (another process may still hold the file).
constexpr int kRetryIntervalMs = 100;
// With a 100 ms pause between tries, a file that stays locked gets about 30 removal attempts
// before removeWithRetries gives up with kErrNotDeleted.
constexpr int kRetryLimitMs = 3000;

// Looks up the key in the "FWTDocument" table, passing the key itself as the last argument too.
QString documentText(const QString& key) { return platform::localizedString(QStringLiteral("FWTDocument"), key, key); }

// The first "<folder>/.<base>_<n><suffix>" not yet taken, n from 1.
// Makes "<folder>/.<base>_<n><suffix>" for the first n whose name is free, with `make` (which
// creates the entry exclusively and answers 0 or an errno value). Checking for a free name and
// then making it would race with another process picking the same name (the temporary folder
// is shared), so a name counts as taken only when making it fails with EEXIST. Answers the
// path, or an empty one with *error set.
QString makeFirstFreeName(const QString& folder, const QString& base, const QString& suffix,
                          const std::function<int(const QByteArray&)>& make, int* error) {
    // The first try is n = 1. For base "fwtLink" and suffix ".mov" the candidates are
    // "<folder>/.fwtLink_1.mov", then "_2", and so on. The loop stops at the first success, at the
    // first error other than EEXIST, or after 100000 taken names.
    for (int n = 1; n <= 100000; ++n) {
        // arg(folder, base) fills %1 and %2 in one pass; the next two calls fill %3 with n and %4
        // with the suffix, which may be empty.
        const QString candidate = QStringLiteral("%1/.%2_%3%4").arg(folder, base).arg(n).arg(suffix);
        // `make` gets the name in the file system's encoding, because link() and mkdir() take byte
        // paths.
        const int result = make(QFile::encodeName(candidate));
        if (result == 0)
            return candidate;
        // Any failure other than "name exists" ends the search, since trying further names would
        // not help (for example with a missing folder or no permission).
        if (result != EEXIST) {
            *error = result;
            return {};
        }
    }
    *error = EEXIST;
    return {};
}

// Values at or above 0x100000, and negative ones, are taken as read with the wrong byte order and
// swapped back. For example, bytes 05 00 00 00 read big-endian give 0x05000000, which is over the
// limit, and swapping yields 5. Values below the limit pass unchanged.
int32_t repairedInteger(int32_t value) {
    if (value >= 0x100000 || value < 0)
        return int32_t(qbswap(uint32_t(value)));
    return value;
}

// The frame rate is samples per second of media time. For example, 240 samples, a time scale of
// 600 and a duration of 12000 give 240 × 600 / 12000 = 12. A missing track or media, no samples,
// or zero duration give 0.
float mediaFrameRate(const moviekit::Track* track) {
    if (!track || !track->media())
        return 0;
    const moviekit::Media* media = track->media();
    if (media->sampleCount() <= 0 || media->duration() <= 0)
        return 0;
    return float(media->sampleCount()) * float(media->timeScale()) / float(media->duration());
}

} // namespace

// --- creating ---

int16_t FWTMovie::createQTMovieWithSettings(std::shared_ptr<FWTMoviePreset> preset, const QString& path,
                                            bool extensionHidden) {
    // With a null preset or an empty path this answers 0, the success code, without creating
    // anything or touching any state.
    Q_UNUSED(extensionHidden) // no Finder flag on this platform; the name shows its extension
    if (!preset || path.isEmpty())
        return 0;
    setUsedMoviePreset(std::move(preset));
    // A new project starts from an empty settings map; storeUserDataIntoMovie fills it before the
    // first save.
    m_movieStateSettingsDict = QVariantMap();

    int16_t error = 0;
    QString usedPath = path;
    // The do/while(false) lets each failing step break to the shared tail, which runs for success
    // and failure alike.
    do {
        // The project lives at the chosen path and is reached through a hidden hard link, so
        // the movie code never renames the user's file.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            DXLog(QStringLiteral("Can't remove old file: %@"), path);
            error = kErrCannotCreate;
            break;
        }
        // An empty file must exist at the chosen path so that link() has a source to link to.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly)) {
            error = kErrCannotCreate;
            break;
        }
        empty.close();
        const QByteArray original = QFile::encodeName(path);
        int linkError = 0;
        // The link goes into a temporary folder on the same volume as the project, because hard
        // links cannot cross file systems.
        const QString link = makeFirstFreeName(
            DXPathUtils::pathToTempFolderOnSameVolume(path), QStringLiteral("fwtLink"), QStringLiteral(".mov"),
            [&](const QByteArray& name) { return ::link(original.constData(), name.constData()) == 0 ? 0 : errno; },
            &linkError);
        // If the link fails, usedPath stays the chosen path and m_usesHardLink stays false, so the
        // movie is written straight to the user's file.
        if (!link.isEmpty()) {
            usedPath = link;
            m_preservedOriginalFileName = path;
            m_createdMovie = true;
            m_usesHardLink = true;
        } else {
            DXLog(QStringLiteral("Can't create link: %@"), QString::fromLocal8Bit(std::strerror(linkError)));
            m_createdMovie = true;
        }

        FSSpec spec;
        error = FilePathToFSSpec(usedPath, &spec);
        if (error != 0)
            break;
        moviekit::ResultCode result = moviekit::Result::NoError;
        m_theMovie = moviekit::Movie::createFile(spec.path, &result);
        if (!m_theMovie) {
            // A moviekit result is preferred; kErrCannotCreate is used only when createFile gives
            // no movie and reports no error.
            error = result != 0 ? result : kErrCannotCreate;
            break;
        }
        m_movieFilePath = spec.path;

        updateTrackArray();
        FWTCaptureTrack* capture = theCaptureTrack();
        // The time scale is the frame rate times FWTFrameDuration, so one frame spans
        // FWTFrameDuration units of the movie and of the capture track.
        const moviekit::TimeScale scale = moviekit::TimeScale(m_movieFrameRate * FWTFrameDuration);
        moviekit::Track* track =
            FWTMovieTrack::addTrackOfType(moviekit::MediaType::Video, m_theMovie.get(), scale, movieSize(),
                                          FWTMovieTrack::qtLayerForTrackRole(FWTMovieTrack::CaptureRole, 0),
                                          FWTMovieTrack::graphicsModeForRole(FWTMovieTrack::CaptureRole, 0));
        // Both are checked only after the track was added, so a missing capture object still fails
        // creation even if the track was made.
        if (!capture || !track) {
            error = kErrCannotCreate;
            break;
        }
        capture->setTheTrack(track);
        m_theMovie->setActive(true);
        m_theMovie->setTimeScale(scale);
        m_theMovie->setRate(0);
        setPlaybackPlaysSoundtrack(true);
        // The file holds a whole empty project (its settings and capture track) from the start:
        // a program that ends before the first save leaves a project that opens again, not a
        // movie without a video track.
        storeUserDataIntoMovie();
        error = m_theMovie->save();
    } while (false);

    // The cut point and frame view reset to 0 on both paths.
    setCutPoint(0);
    setFrameView(0);
    // On failure the movie object, its path and the track array are dropped; files already made on
    // disk are not removed here.
    if (error != 0) {
        m_theMovie.reset();
        m_movieFilePath.clear();
        releaseTrackArray();
    } else {
        m_initFinished = true;
        // A freshly created project is deleted on close unless it gets saved first;
        // updateMovieStorage and saveMovieFileAtPath clear this flag.
        m_deleteProjectFileOnClose = true;
    }
    updateTrackArray();
    return error;
}

// --- opening ---

void FWTMovie::beginProgress(const QString& titleKey) {
    // Progress is shown only when a window controller is set, so both helpers do nothing for a
    // document without a window.
    if (!m_windowController)
        return;
    m_windowController->beginGroupedProgressMode(documentText(titleKey));
    m_windowController->setProgress(0, 0, 0);
}

// The operation code is passed through to the controller: 21 when opening and 1 when saving.
void FWTMovie::endProgress(int operation) {
    if (!m_windowController)
        return;
    m_windowController->setProgress(100, 2, operation);
    m_windowController->endGroupedProgressMode();
}

// Every track is detached from its moviekit track and movie before the file is closed and the
// movie destroyed, so no track keeps pointing at the movie that goes away.
void FWTMovie::failOpen() {
    for (const TrackPtr& t : m_trackArray) {
        t->setTheTrack(nullptr);
        t->setTheMovie(nullptr);
    }
    closeMovieFile();
    m_theMovie.reset();
    m_movieFilePath.clear();
    updateTrackArray();
}

// The order matters: the file is opened first, and geometry is zeroed before reading user data.
// readUserDataFromMovie, and through it checkForFallBacks, then fill whatever the file does not
// supply.
int16_t FWTMovie::openDocumentAtFilePath(const QString& path) {
    beginProgress(QStringLiteral("Opening project file"));
    int16_t error = openMovieFileAtPath(path);
    if (error == 0) {
        updateTrackArray();
        // A zero means "unknown". checkForFallBacks only fills these when they are still zero
        // after the settings were applied.
        m_moviePixelAspectRatio = 0;
        m_movieWidth = 0;
        m_movieHeight = 0;
        error = readUserDataFromMovie();
    }
    // An open failure and a user-data failure share this exit: tracks and file are let go and the
    // progress display is ended.
    if (error != 0) {
        failOpen();
        endProgress(21);
        return error;
    }
    // The time scale is set only here, after the frame rate has been read from the settings or
    // derived from the old layout.
    m_theMovie->setTimeScale(moviekit::TimeScale(m_movieFrameRate * FWTFrameDuration));
    m_theMovie->setActive(true);
    if (m_windowController)
        m_windowController->setProgress(100, 1, 21);

    updateHasStopMotionMovieFrames();
    updateHasSoundTrack();
    updateHasCueVideoTrack();
    updateBackgroundForegroundTracksMovies();
    if (auto* capture = dynamic_cast<FWTVideoTrack*>(firstTrackForRole(FWTMovieTrack::CaptureRole)))
        capture->initThumbnails();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(
        FWTTrackEditedNotificationFormat.arg(FWTMovieTrack::stringForRole(FWTMovieTrack::SoundTrackRole)), this);
    center.postNotificationName(
        FWTTrackEditedNotificationFormat.arg(FWTMovieTrack::stringForRole(FWTMovieTrack::CueVideoSyncRole)), this);
    // The document opens positioned at the frame numbered by m_frameCount.
    gotoFrame(int(m_frameCount), false);
    m_initFinished = true;
    updateTrackArray();
    endProgress(21);
    return 0;
}

// Opened files are used in place: any hard-link state from an earlier project is cleared before
// opening.
int16_t FWTMovie::openMovieFileAtPath(const QString& path) {
    m_createdMovie = false;
    m_usesHardLink = false;
    m_preservedOriginalFileName.clear();
    FSSpec spec;
    // A path that cannot be converted and a file moviekit declines to open both give
    // kErrCannotOpen.
    if (FilePathToFSSpec(path, &spec) != 0 || !moviekit::Movie::canOpenFile(spec.path))
        return kErrCannotOpen;
    moviekit::ResultCode error = moviekit::Result::NoError;
    auto movie = moviekit::Movie::openFile(spec.path, moviekit::Movie::Permission::ReadWrite, &error);
    if (!movie)
        return error != 0 ? error : kErrCannotOpen;
    // The movie starts stopped and inactive; openDocumentAtFilePath activates it only after its
    // settings are read.
    movie->setRate(0);
    movie->setActive(false);
    m_theMovie = std::move(movie);
    m_movieFilePath = spec.path;
    return 0;
}

// There are three cases. Settings that are present and decoded are read in the current layout.
// Settings that are present but undecodable refuse the file. Absent settings fall back to
// tryToReadOldUserData.
int16_t FWTMovie::readUserDataFromMovie() {
    moviekit::Movie* movie = m_theMovie.get();
    const bool hasSettings = movie->userData().contains(FWTUserDataType::Settings);
    const auto dictionary = DXUQuickTimeMovie::getMovieUserDictionaryForKey(FWTUserDataType::Settings, movie);
    if (hasSettings && !dictionary) {
        // Settings that do not decode (damaged, too long for their item, or holding more than
        // plain dictionaries) would be lost by the next save: the file is refused instead.
        DXLog(QStringLiteral("%s - The project settings of this file cannot be read."), __func__);
        return kErrCannotOpen;
    }
    if (!dictionary)
        return tryToReadOldUserData();

    m_movieStateSettingsDict = *dictionary;
    const qint64 written = m_movieStateSettingsDict.value(FWTSettingsApplicationVersionKey).toLongLong();
    // If a newer build wrote the file, the user is asked to confirm. Without a window controller
    // to ask, the file is refused.
    if (written > InfoPlist::bundleVersionAsNumber()) {
        const bool open =
            m_windowController && m_windowController->askUserIfOpenNewerFWTDocument(InfoPlist::bundleName());
        if (!open)
            return kErrCannotOpen;
    }
    // The old track objects are released before the tracks are rebuilt from the stored
    // dictionaries.
    releaseTrackArray();
    setUsedMoviePreset(
        FWTMoviePreset::moviePresetWithDictionary(m_movieStateSettingsDict.value(FWTSettingsMovieSettingKey)));
    const QVariant markers = m_movieStateSettingsDict.value(FWTSettingsMarkersDataKey);
    if (markers.typeId() == QMetaType::QVariantMap)
        setMarkers(markers.toMap());

    m_unclaimedTrackDictionaries.clear();
    // A non-list or missing entry yields an empty list, so a project without track dictionaries
    // gets no tracks beyond those already present.
    for (const QVariant& item : m_movieStateSettingsDict.value(FWTSettingsTrackDictionariesKey).toList()) {
        const QVariantMap trackDictionary = item.toMap();
        const uint32_t role = trackDictionary.value(FWTTrackRoleKey).toUInt();
        FWTMovieTrack* track = nullptr;
        // The capture role reuses the existing capture track. Other roles are created with the
        // media type of the stored track id, or with video when that id names no track.
        if (role == FWTMovieTrack::CaptureRole) {
            track = theCaptureTrack();
        } else {
            moviekit::FourCC type = moviekit::MediaType::Video;
            if (const moviekit::Track* qt = trackOfMovieForId(trackDictionary.value(FWTTrackIDKey).toInt()))
                type = qt->mediaType();
            track = createTrackForRole(role, type, true);
        }
        // Dictionaries no track accepts are kept as they are; storeUserDataIntoMovie appends them
        // again, so saving does not drop them.
        if (!track) {
            m_unclaimedTrackDictionaries.append(trackDictionary);
            continue;
        }
        track->setupWithUserDataDictionary(trackDictionary, movie);
    }
    // Child links are resolved in a second pass, after every track exists, because a parent may
    // come before its child in the stored list.
    for (const TrackPtr& t : TrackArray(m_trackArray))
        if (t->childTrackId() != 0) {
            FWTMovieTrack* child = getTrackForQTTrackID(t->childTrackId());
            t->setChildTrack(child ? trackForIdentity(quintptr(child)) : nullptr);
        }
    // Shadows are updated only after the child links are set.
    for (const TrackPtr& t : TrackArray(m_trackArray))
        t->updateShadows();
    checkForFallBacks();
    return 0;
}

// Zero, negative ids and a missing movie all give null, so an absent or zeroed user-data value
// simply finds no track.
moviekit::Track* FWTMovie::trackOfMovieForId(int id) const {
    return m_theMovie && id > 0 ? m_theMovie->trackByID(uint32_t(id)) : nullptr;
}

// Reads item 1 of the key. A missing item, or fewer than 4 bytes, gives 0, which callers treat as
// "not set". The value is read big-endian and then passed through repairedInteger.
int32_t FWTMovie::getUserDataIntForKeyWithIntelBugFix(moviekit::FourCC key, const moviekit::Movie* movie) {
    QByteArray data;
    if (!movie || movie->userData().item(key, 1, &data) != moviekit::Result::NoError || data.size() < 4)
        return 0;
    return repairedInteger(qFromBigEndian<int32_t>(data.constData()));
}

// Unlike the integer reader, no byte-order check is applied: the first four bytes are always taken
// as a little-endian float.
float FWTMovie::getUserDataFloatForKeyWithIntelBugFix(moviekit::FourCC key, const moviekit::Movie* movie) {
    QByteArray data;
    if (!movie || movie->userData().item(key, 1, &data) != moviekit::Result::NoError || data.size() < 4)
        return 0;
    // Stored little-endian whatever the item claims.
    const uint32_t bits = qFromLittleEndian<uint32_t>(data.constData());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The old layout keeps values in separate user-data items. The video track comes from the stored
// id, else from the first video track; without one the file cannot be opened.
int16_t FWTMovie::tryToReadOldUserData() {
    moviekit::Movie* movie = m_theMovie.get();
    moviekit::Track* video =
        trackOfMovieForId(getUserDataIntForKeyWithIntelBugFix(FWTUserDataType::OldVideoTrack, movie));
    if (!video)
        video = DXUQuickTimeMovie::getFirstTrackOfMovie(movie, moviekit::MediaType::Video);
    if (!video)
        return kErrNoVideoTrack;

    // The rate is truncated to a whole number: a media rate of 29.97 becomes 29.
    const unsigned rate = unsigned(mediaFrameRate(video));
    // A change notice is sent only when the rate actually differs.
    if (rate != m_movieFrameRate) {
        willChange(QStringLiteral("movieFrameRate"));
        m_movieFrameRate = rate;
        didChange(QStringLiteral("movieFrameRate"));
    }
    FWTCaptureTrack* capture = theCaptureTrack();
    if (!capture)
        return kErrNoVideoTrack;
    capture->setTheTrack(video);
    capture->setTrackLayerType(0);
    capture->setLayer(FWTMovieTrack::qtLayerForTrackRole(FWTMovieTrack::CaptureRole, 0));

    // A stored sound track id of 0 means the old project had no sound track, and nothing is
    // created.
    if (const int32_t sound = getUserDataIntForKeyWithIntelBugFix(FWTUserDataType::OldSoundTrack, movie)) {
        const int32_t shadow = getUserDataIntForKeyWithIntelBugFix(FWTUserDataType::OldSoundShadowTrack, movie);
        const float offset = getUserDataFloatForKeyWithIntelBugFix(FWTUserDataType::OldSoundOffset, movie);
        // The playback flag uses the plain reader, not the byte-order-checked one, and counts as
        // on only when positive.
        const bool playback = DXUQuickTimeMovie::getUserDataIntForKey(FWTUserDataType::OldSoundPlayback, movie) > 0;
        const QString unknown = documentText(QStringLiteral("(UNKNOWN)"));
        if (FWTMovieTrack* track =
                createTrackForRole(FWTMovieTrack::SoundTrackRole, moviekit::MediaType::Sound, true)) {
            track->setTrackId(sound);
            if (shadow != 0)
                track->setShadowTrack(trackOfMovieForId(shadow));
            if (offset != 0)
                track->setOffset(offset);
            track->setPlaybackEnabled(playback);
            track->setOriginalMediaFilePath(unknown);
            // The timeline draws the waveform, which only the current layout's reading made.
            if (auto* sound = qobject_cast<FWTSoundTrack*>(track))
                sound->extractSoundGraph();
            track->updateShadows();
        } else {
            // No sound track class in this build: the track is remembered as the current
            // layout stores it, so the next save keeps it.
            QVariantMap d{{FWTTrackRoleKey, int(FWTMovieTrack::SoundTrackRole)},
                          {FWTTrackIDKey, sound},
                          {FWTTrackOffsetKey, double(offset)},
                          {FWTTrackEnabledKey, playback},
                          {FWTTrackLayerTypeKey, 0},
                          {FWTTrackOriginalMediaFilePathKey, unknown}};
            if (shadow != 0)
                d.insert(FWTShadowTrackIDKey, shadow);
            m_unclaimedTrackDictionaries.append(d);
        }
    }

    // Values of the window's panels, each only when set; the window takes them once it exists.
    m_oldLayoutPanelValues.clear();
    const auto keepFloat = [&](moviekit::FourCC key) {
        if (const float v = getUserDataFloatForKeyWithIntelBugFix(key, movie); v != 0)
            m_oldLayoutPanelValues.insert(moviekit::fourCCString(key), double(v));
    };
    const auto keepInt = [&](moviekit::FourCC key) {
        if (const int32_t v = getUserDataIntForKeyWithIntelBugFix(key, movie); v != 0)
            m_oldLayoutPanelValues.insert(moviekit::fourCCString(key), v);
    };
    keepFloat(FWTUserDataType::OldPreviewBlend);
    keepFloat(FWTUserDataType::OldBlinkingValue);
    if (DXUQuickTimeMovie::getUserDataIntForKey(FWTUserDataType::OldMarkPreviewWhenBlinking, movie) > 0)
        m_oldLayoutPanelValues.insert(moviekit::fourCCString(FWTUserDataType::OldMarkPreviewWhenBlinking), true);
    keepInt(FWTUserDataType::OldOnionSkinCount);
    keepInt(FWTUserDataType::OldOnionSkinGraphicsMode);
    keepFloat(FWTUserDataType::OldTimeLapseInterval);

    // The pixel aspect ratio is the horizontal scale over the vertical. For example, 1.2 over 1.0
    // gives 1.2, and a zero vertical scale gives 0.
    const moviekit::Matrix matrix = movie->matrix();
    const float ratio = matrix.element(1, 1) != 0 ? float(matrix.element(0, 0)) / float(matrix.element(1, 1)) : 0.0f;
    // The matrix is reset before the box is read, so width and height are the unscaled pixel size.
    movie->setMatrix(moviekit::Matrix::identity());
    const QRectF box = movie->box();

    QVariantMap settings{
        {FWTDocumentSettingPixelAspectRatio, double(ratio)},
        {FWTDocumentSettingPixelAspectRatioSettingID, FWTCustomPASPSettingID},
        {FWTDocumentSettingWidth, unsigned(std::max(0.0, box.right()))},
        {FWTDocumentSettingHeight, unsigned(std::max(0.0, box.bottom()))},
        {FWTDocumentSettingFrameRate, m_movieFrameRate},
    };
    // A start timecode needs a frame rate; with rate 0 the preset simply has no start timecode.
    if (m_movieFrameRate > 0) {
        const TimeCodeTime start = DXUQuickTimeMovie::getStartTimeCodeOfMovie(movie);
        settings.insert(FWTDocumentSettingStartTimeCode,
                        DXUQuickTimeMovie::timeCodeStringForTimeCode(start, long(m_movieFrameRate), true, false));
    } else {
        DXLog(QStringLiteral("Can't create timecodeString..."));
    }
    setUsedMoviePreset(FWTMoviePreset::moviePresetWithDictionary(settings));
    return 0;
}

// Swapping hands over the stored values and empties the member, so a second call gets an empty
// map.
QVariantMap FWTMovie::takeOldLayoutPanelValues() {
    QVariantMap values;
    values.swap(m_oldLayoutPanelValues);
    return values;
}

// Only values still 0 are filled, so settings that were read always take precedence. The movie's
// matrix is reset to identity either way.
void FWTMovie::checkForFallBacks() {
    moviekit::Movie* movie = m_theMovie.get();
    const moviekit::Matrix matrix = movie->matrix();
    movie->setMatrix(moviekit::Matrix::identity());
    if (m_moviePixelAspectRatio == 0 && matrix.element(1, 1) != 0)
        setMoviePixelAspectRatio(matrix.element(0, 0) / matrix.element(1, 1));
    if (m_movieWidth == 0 || m_movieHeight == 0) {
        const QRectF box = movie->box();
        setMovieWidth(unsigned(std::max(0.0, box.right())));
        setMovieHeight(unsigned(std::max(0.0, box.bottom())));
    }
    // The rate comes from the video track's media; if that gives 0 (no samples or duration), 12 is
    // used.
    if (m_movieFrameRate == 0) {
        unsigned rate = unsigned(mediaFrameRate(videoTrack()));
        if (rate == 0) {
            DXLog(QStringLiteral("Can't determine framerate. Using 12 FPS"));
            rate = 12;
        }
        setMovieFrameRate(rate);
    }
}

// --- writing ---

void FWTMovie::storeUserDataIntoMovie() {
    // The member map is updated in place, so keys read from the file that are not rewritten here
    // are saved again unchanged.
    QVariantMap& settings = m_movieStateSettingsDict;
    // The version is written only when the bundle gives a positive number.
    if (const qint64 version = InfoPlist::bundleVersionAsNumber(); version > 0)
        settings.insert(FWTSettingsApplicationVersionKey, version);
    if (m_usedMoviePreset) {
        m_usedMoviePreset->dictonaryRepresentation().insert(FWTDocumentSettingIsTimeUnitFrames, m_isTimeUnitFrames);
        settings.insert(FWTSettingsMovieSettingKey, m_usedMoviePreset->dictonaryRepresentation());
    }
    settings.insert(FWTSettingsMarkersDataKey, m_markers);
    QVariantList tracks;
    // Live tracks come first and unclaimed dictionaries follow.
    for (const TrackPtr& t : m_trackArray)
        tracks.append(t->trackUserDataDictionary());
    tracks.append(m_unclaimedTrackDictionaries);
    settings.insert(FWTSettingsTrackDictionariesKey, tracks);

    m_theMovie->userData().setItem(FWTUserDataType::Software, 1, QByteArray(FWTSoftwareName));
    // A failure to store the settings is only logged; the caller goes on and saves the file
    // anyway.
    if (DXUQuickTimeMovie::setMovieUserDictionary(settings, FWTUserDataType::Settings, m_theMovie.get()) != 0)
        DXLog(QStringLiteral("%s - The project settings could not be stored."), __func__);
}

// This pairs with restoreMovieState: m_oldStateValid lets a restore run only once after each save
// of state and makes a restore without a prior save do nothing.
void FWTMovie::saveCurrentMovieState() {
    m_oldTime = m_theMovie->currentTime();
    m_oldMovieMatrix = m_theMovie->matrix();
    m_oldStateValid = true;
}

// Puts the movie into the state it is written in: time 0, identity matrix, no aperture dimensions
// and production aperture. Every other video track takes its aperture from the capture track's
// first sample description.
void FWTMovie::neutralizeMovieState() {
    moviekit::Movie* movie = m_theMovie.get();
    movie->removeApertureDimensions();
    for (const TrackPtr& t : m_trackArray)
        t->prepareForSave();
    movie->setCurrentTime(0);
    movie->setMatrix(moviekit::Matrix::identity());
    moviekit::Track* capture = videoTrack();
    // The aperture step needs a capture track with content and at least one sample description;
    // otherwise it is skipped.
    if (capture && capture->duration() > 0 && capture->media() && capture->media()->descriptionCount() > 0) {
        moviekit::SampleDescription sample;
        capture->media()->description(1, &sample);
        if (const auto description = moviekit::ImageDescription::fromSampleDescription(sample)) {
            for (int i = 1; i <= movie->trackCount(); ++i) {
                moviekit::Track* track = movie->track(i);
                if (track != capture && track->mediaType() == moviekit::MediaType::Video)
                    track->setApertureUsingSampleDescription(*description);
            }
        }
    }
    movie->setApertureMode(moviekit::ApertureMode::ProductionAperture);
}

void FWTMovie::restoreMovieState() {
    if (!m_oldStateValid)
        return;
    m_theMovie->setMatrix(m_oldMovieMatrix);
    // Restoring always sets Classic aperture mode, not whatever mode was set before saving.
    m_theMovie->setApertureMode(moviekit::ApertureMode::Classic);
    m_theMovie->setCurrentTime(m_oldTime);
    m_oldStateValid = false;
}

// With withUserData false only the movie state is neutralized; settings and timecode are left as
// they are.
void FWTMovie::prepareMovieForSaveOperation(bool withUserData) {
    if (!m_theMovie)
        return;
    saveCurrentMovieState();
    neutralizeMovieState();
    if (!withUserData)
        return;
    storeUserDataIntoMovie();
    // The timecode track is removed before a new one is added, so repeated saves leave just one.
    if (m_movieFrameRate != 0) {
        DXUQuickTimeMovie::removeTimeCodeTrackOfMovie(m_theMovie.get());
        DXUQuickTimeMovie::addTimeCode(m_movieStartTimeCode, m_theMovie.get(), long(m_movieFrameRate));
    } else if (sDomainLevel[7] >= 1) {
        DXLog(QStringLiteral("Movie frame rate is 0 when preparing to save. (%u)"), m_movieFrameRate);
    }
}

void FWTMovie::restoreMovieAfterSaveOperation() {
    if (!m_theMovie)
        return;
    restoreMovieState();
    for (const TrackPtr& t : m_trackArray)
        t->restoreAfterSave();
}

// The delete-on-close flag is cleared before saving, whatever the result of the save. The autosave
// counter is likewise reset after any attempt.
int16_t FWTMovie::updateMovieStorage() {
    if (!m_theMovie || !m_theMovie->hasFile())
        return kErrNoMovieFile;
    m_deleteProjectFileOnClose = false;
    prepareMovieForSaveOperation(true);
    const int16_t error = m_theMovie->save();
    restoreMovieAfterSaveOperation();
    m_autosaveFramesCount = 0;
    return error;
}

// For a hard-linked project the user's path is the preserved original, not the hidden link the
// movie uses.
QString FWTMovie::userFacingFilePath() const { return m_usesHardLink ? m_preservedOriginalFileName : m_movieFilePath; }

int16_t FWTMovie::saveMovieFileAtPath(const QString& path, const QVariantMap& fileAttributes) {
    Q_UNUSED(fileAttributes) // type and creator codes have no meaning on this platform
    if (!m_theMovie)
        return kErrNoMovieFile;
    beginProgress(QStringLiteral("Saving project file"));
    prepareMovieForSaveOperation(true);
    // The stored matrix shows the frame at its displayed shape.
    m_theMovie->setMatrix(moviekit::Matrix::scale(m_moviePixelAspectRatio, 1.0));

    const QString target = QFileInfo(path).absoluteFilePath();
    int16_t error = 0;
    QString folder;
    std::unique_ptr<moviekit::Movie> newMovie;
    do {
        // A folder of our own, made here and private: the copy must not be reachable by anyone
        // else before it replaces the project.
        int folderError = 0;
        // The folder name is ".fwtFlatten_<n>" with no suffix, and mode 0700 limits it to the
        // owner.
        folder = makeFirstFreeName(
            DXPathUtils::pathToTempFolderOnSameVolume(target), QStringLiteral("fwtFlatten"), {},
            [](const QByteArray& name) { return ::mkdir(name.constData(), 0700) == 0 ? 0 : errno; }, &folderError);
        if (folder.isEmpty()) {
            DXLog(QStringLiteral("%s - Failed to create temp folder: %@."), __func__,
                  QString::fromLocal8Bit(std::strerror(folderError)));
            error = kErrCannotCreate;
            break;
        }
        // The flattened copy already carries the target's file name, so the rename only changes
        // its folder.
        const QString flattened = folder + QLatin1Char('/') + QFileInfo(target).fileName();
        error = m_theMovie->flattenToFile(flattened);
        if (error != 0)
            break;
        // One rename puts the copy in place: the target is replaced whole or not at all, and
        // the project stays open on its old file until the copy is there.
        if (std::rename(QFile::encodeName(flattened).constData(), QFile::encodeName(target).constData()) != 0) {
            DXLog(QStringLiteral("%s - Error occurred when moving a file from %@ to %@. Error: %@"), __func__,
                  flattened, target, QString::fromLocal8Bit(std::strerror(errno)));
            error = kErrCannotMove;
            break;
        }
        moviekit::ResultCode openError = moviekit::Result::NoError;
        // If reopening fails, the target has already been replaced but the document stays on its
        // old movie and returns the error.
        newMovie = moviekit::Movie::openFile(target, moviekit::Movie::Permission::ReadWrite, &openError);
        if (!newMovie)
            error = openError != 0 ? openError : kErrCannotOpen;
    } while (false);
    // The folder is removed on every path; after a successful rename it is empty.
    if (!folder.isEmpty() && !QDir(folder).removeRecursively())
        DXLog(QStringLiteral("%s - Error occurred when removing temporary folder %@. Error: %@"), __func__, folder,
              QString());

    if (error != 0) {
        restoreMovieAfterSaveOperation();
        endProgress(1);
        return error;
    }

    // The copy is in place: the document moves over to it.
    const QString oldPath = m_movieFilePath;
    const QString oldPreserved = m_preservedOriginalFileName;
    const bool oldHardLink = m_usesHardLink;
    // sameFile compares the user-facing path with the target before any state changes: saving a
    // new project over its own path must not delete it afterwards.
    const bool sameFile = QFileInfo(userFacingFilePath()).absoluteFilePath() == target;
    // The old file is closed before the swap.
    m_theMovie->closeFile();
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
    releaseTrashTrackArray();
    // willChangeQTMovie and didChangeQTMovie bracket the swap, so each track sees the old movie
    // vanish and takes the new one in between.
    for (const TrackPtr& t : m_trackArray)
        t->willChangeQTMovie();
    std::unique_ptr<moviekit::Movie> oldMovie = std::move(m_theMovie);
    m_theMovie = std::move(newMovie);
    m_movieFilePath = target;
    m_theMovie->setActive(true);
    m_theMovie->setRate(0);
    for (const TrackPtr& t : m_trackArray) {
        t->newQTMovieAfterSaveAsOperation(m_theMovie.get());
        t->didChangeQTMovie();
    }
    // The new movie gets the display state the old one had before the write.
    restoreMovieAfterSaveOperation();
    updateBackgroundForegroundTracksMovies();
    // The texture moves to the new movie before the old one is destroyed.
    movieTextureFollowsProjectMovie();
    movieGotoFrame(m_frameView);
    oldMovie.reset();
    // A never-saved project at another path goes now; the one at this path was replaced.
    if (sameFile)
        m_deleteProjectFileOnClose = false;
    // Example: a new project at A, reached through link L, is saved as B. Here sameFile is false
    // and the flag is still set, so A and L are both removed. Saved as A instead, the flag is
    // false, so only L is removed; A now holds the copy.
    deleteMovieFile(oldPath, oldHardLink, oldPreserved);
    m_createdMovie = false;
    m_usesHardLink = false;
    m_preservedOriginalFileName.clear();
    m_deleteProjectFileOnClose = false;
    m_theMovie->clearChanged();
    m_autosaveFramesCount = 0;
    endProgress(1);
    return 0;
}

// --- closing ---

int16_t FWTMovie::closeMovieFile() {
    // A missing movie, or one without a file, counts as already closed.
    if (!m_theMovie || !m_theMovie->hasFile())
        return 0;
    const int16_t error = m_theMovie->closeFile();
    if (error != 0)
        DXLogError(error, "Error when trying to close movie file!", "Sources/FWTMovie", __LINE__);
    return error;
}

// Success means the path is gone. A dangling symlink still counts as present, because
// QFileInfo::exists follows links. The loop sleeps on the calling thread between tries for up to
// kRetryLimitMs.
int16_t FWTMovie::removeWithRetries(const QString& path, const char* operation) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return 0;
        if (QFile::remove(path))
            return 0;
        if (timer.elapsed() >= kRetryLimitMs)
            return kErrNotDeleted;
        if (sDomainLevel[2] >= 1)
            DXLog(QStringLiteral("%s - Failed to remove movie: %@. Retrying."), operation, path);
        QThread::msleep(kRetryIntervalMs);
    }
}

// Without a hard link, the movie path is deleted only while the delete-on-close flag is set. With
// a hard link, the preserved original goes only under that flag, but the link itself is always
// removed. The flag is cleared in both cases.
int16_t FWTMovie::deleteMovieFile(const QString& moviePath, bool usesHardLink, const QString& preservedPath) {
    int16_t error = 0;
    if (!usesHardLink) {
        if (m_deleteProjectFileOnClose && !moviePath.isEmpty()) {
            if (sDomainLevel[2] >= 2)
                DXLog(QStringLiteral("%s - Remove movie %@"), __func__, moviePath);
            error = removeWithRetries(moviePath, __func__);
            if (error != 0)
                DXLog(QStringLiteral("%s - Error when trying to delete project movie file! Error: %ld"), __func__,
                      long(error));
        }
        m_deleteProjectFileOnClose = false;
        return error;
    }
    if (m_deleteProjectFileOnClose && !preservedPath.isEmpty()) {
        if (removeWithRetries(preservedPath, __func__) != 0)
            DXLog(QStringLiteral("%s - Error when trying to delete project movie file! Error: %ld"), __func__,
                  long(kErrNotDeleted));
    }
    m_deleteProjectFileOnClose = false;
    // An empty link path has nothing to remove and counts as success.
    if (moviePath.isEmpty())
        return 0;
    if (sDomainLevel[2] >= 2)
        DXLog(QStringLiteral("%s - Remove link movie %@"), __func__, moviePath);
    error = removeWithRetries(moviePath, __func__);
    if (error != 0)
        DXLog(QStringLiteral("%s - Error when trying to link movie file! Error: %ld"), __func__, long(error));
    return error;
}

// Hard-linked projects answer an empty name, since their movie path is the hidden link.
QString FWTMovie::movieFileName() const {
    if (m_usesHardLink || !m_theMovie || !m_theMovie->hasFile())
        return {};
    return QFileInfo(m_movieFilePath).fileName();
}

bool FWTMovie::hasMovieStorage() const { return m_theMovie && m_theMovie->hasFile(); }
bool FWTMovie::hasMovieChanged() const { return m_theMovie && m_theMovie->hasChanged(); }
