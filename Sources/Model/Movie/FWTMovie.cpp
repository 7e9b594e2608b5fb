/*
 * Holds a stop-motion document's movie state: frame size, pixel aspect ratio, frame rate, start
 * timecode, cut point, viewed frame, selection, markers, playback options and the capture entry
 * for new frames. Setters go through setKeyValue or a willChange/didChange pair so observers see
 * every change. Frame positions are clamped to the capture track's length, and the selection
 * follows moves. The tracks in both the live and trash arrays point back at the movie and at
 * moviekit objects. The destructor and closeDocument clear those pointers before the movie and its
 * file go away.
 */
#include "FWTMovie.h"

#include "FWTCaptureTrack.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTMovieTexture.h"
#include "FWTMovieTrack.h"
#include "FWTMovieWindowDelegate.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "Movie.h"
#include "MovieFrameFit.h"
#include "NotificationCenter.h"
#include "Track.h"
#include "UserDefaults.h"

#include <QTimer>

#include <cmath>

#include <algorithm>

namespace {
// User-defaults keys. The two playback keys are shared by every document: they are read at
// construction and written back only when a setter changes the value. The autosave keys are read
// after each capture edit.
const QString kPlayBackLoopMode = QStringLiteral("Play Back Loop Mode");
const QString kPlayBackSelectionOnly = QStringLiteral("Play Back Selection Only");
const QString kAutosaving = QStringLiteral("Autosaving");
const QString kAutosavingCount = QStringLiteral("Autosaving unsaved frames count");
} // namespace

// The ratio starts at 1.0 because the setter refuses 0, which leaves a usable ratio until a preset
// sets one. A non-zero stored integer turns a playback option on.
FWTMovie::FWTMovie(QObject* parent) : platform::Object(parent) {
    qRegisterMetaType<std::shared_ptr<FWTMoviePreset>>();
    initMarkerDictionary();
    setMoviePixelAspectRatio(1.0);
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    m_playBackLoopMode = defaults.integerForKey(kPlayBackLoopMode) != 0;
    m_playBackSelectionOnly = defaults.integerForKey(kPlayBackSelectionOnly) != 0;
    registerForNotifications();
}

// Stops observing first so the lambdas capturing this are never called on a dead movie. It then
// clears every track's back pointers to the movie and the moviekit objects, so no track is left
// pointing at them.
FWTMovie::~FWTMovie() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
    for (TrackArray* array : {&m_trackArray, &m_trashTrackArray})
        for (const TrackPtr& track : *array) {
            track->setTheStopMotionMovie(nullptr);
            track->setTheTrack(nullptr);
            track->setTheMovie(nullptr);
        }
    m_captureTrack = nullptr;
}

// A null object filter means any sender's notification is received. Edited notifications are
// observed only for the cue-video and image roles, each name built from the format with the role's
// string.
void FWTMovie::registerForNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTTrackRemovedNotification, nullptr,
                       [this](const platform::Notification&) { trackRemoved(); });
    center.addObserver(this, FWTTrackImportedNotification, nullptr,
                       [this](const platform::Notification&) { trackImportedNotification(); });
    for (uint32_t role : {uint32_t(FWTMovieTrack::CueVideoRole), uint32_t(FWTMovieTrack::ImageTrackRole)})
        center.addObserver(this, FWTTrackEditedNotificationFormat.arg(FWTMovieTrack::stringForRole(role)), nullptr,
                           [this](const platform::Notification& n) { trackEditedNotifcation(n.object); });
}

void FWTMovie::setMarkerController(QObject* controller) { m_markerController = controller; }
void FWTMovie::setTheDXPreviewMovie(QObject* previewMovie) {
    // Observable: the thumbnail threads follow the preview movie's playing state through it.
    willChange(QStringLiteral("theDXPreviewMovie"));
    m_previewMovie = previewMovie;
    didChange(QStringLiteral("theDXPreviewMovie"));
}

// Answers null when no preview movie is set or when the object does not implement
// FWTPreviewMovieInterface.
FWTPreviewMovieInterface* FWTMovie::previewMovie() const {
    return m_previewMovie ? qobject_cast<FWTPreviewMovieInterface*>(m_previewMovie.data()) : nullptr;
}

// Clears the selected background and foreground tracks inside change notifications so bound views
// drop them before the window goes.
void FWTMovie::windowWillClose() {
    for (TrackArray* array : {&m_trackArray, &m_trashTrackArray})
        for (const TrackPtr& track : *array)
            track->cleanup();
    willChange(QStringLiteral("selectedBackgroundTrack"));
    m_selectedBackgroundTrack.reset();
    didChange(QStringLiteral("selectedBackgroundTrack"));
    willChange(QStringLiteral("selectedForegroundTrack"));
    m_selectedForegroundTrack.reset();
    didChange(QStringLiteral("selectedForegroundTrack"));
    if (m_undoManager)
        m_undoManager->removeAllActionsWithTarget(this);
    detachTexturesForWindowClose();
}

// Stops observing and drops the window and display before the tracks lose their moviekit pointers,
// so no notification or redraw reaches a track mid-teardown. The file is deleted only after the
// movie is closed and released, using the recorded hard-link and original-name details, which are
// then reset.
void FWTMovie::closeDocument() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    setWindowController(nullptr);
    releaseDisplayForClose();
    // The tracks point into the project movie that goes now.
    for (TrackArray* array : {&m_trackArray, &m_trashTrackArray})
        for (const TrackPtr& track : *array) {
            track->setTheTrack(nullptr);
            track->setShadowTrack(nullptr);
            track->setTheMovie(nullptr);
        }
    closeMovieFile();
    m_theMovie.reset();
    deleteMovieFile(m_movieFilePath, m_usesHardLink, m_preservedOriginalFileName);
    m_movieFilePath.clear();
    m_usesHardLink = false;
    m_preservedOriginalFileName.clear();
}

// --- frame geometry and settings ---

void FWTMovie::setMovieWidth(unsigned width) { setKeyValue(QStringLiteral("movieWidth"), m_movieWidth, width); }
void FWTMovie::setMovieHeight(unsigned height) { setKeyValue(QStringLiteral("movieHeight"), m_movieHeight, height); }

// A rate of 0 would divide by zero in duration() and in every frame/time conversion, so it is
// refused and the old rate stays.
void FWTMovie::setMovieFrameRate(unsigned rate) {
    if (rate == 0) {
        DXLog(QStringLiteral("Trying to set invalid movie frame rate %u."), m_movieFrameRate);
        return;
    }
    setKeyValue(QStringLiteral("movieFrameRate"), m_movieFrameRate, rate);
}

// The display width is the stored width stretched by the pixel aspect ratio and rounded down: 720
// × 0.9 gives 648.
unsigned FWTMovie::movieViewWidth() const {
    return unsigned(std::floor(double(m_movieWidth) * m_moviePixelAspectRatio));
}

void FWTMovie::setMoviePixelAspectRatio(double ratio) {
    // A preset without a ratio reads as 0; pictures cannot be fitted to that, so every
    // capture would fail. Like a frame rate of 0, it is refused and the ratio stays.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return;
    // The texture and every live track are updated on each accepted ratio, whether or not it
    // differed from the stored one.
    setKeyValue(QStringLiteral("moviePixelAspectRatio"), m_moviePixelAspectRatio, ratio);
    if (m_movieDXTexture)
        m_movieDXTexture->setTexturePixelAspectRatio(ratio);
    for (const TrackPtr& track : m_trackArray)
        track->updatePixelAspectRatio();
}

// Both keys are announced because the timecode is derived from the frame count. 0 gives an empty
// timecode, as does a movie without a frame rate. Otherwise it is converted at the current rate,
// so the rate must be set before this is called.
void FWTMovie::setMovieStartTimeCodeInFrames(int frames) {
    if (frames == m_movieStartTimeCodeInFrames)
        return;
    willChange(QStringLiteral("movieStartTimeCodeInFrames"));
    willChange(QStringLiteral("movieStartTimeCode"));
    m_movieStartTimeCodeInFrames = frames;
    if (frames == 0) {
        m_movieStartTimeCode = {};
    } else if (m_movieFrameRate == 0) {
        DXLog(QStringLiteral("Cannot convert start frame offset to timecode without frame rate. THIS MOVIE HAS NO "
                             "FRAME RATE!"));
        m_movieStartTimeCode = {};
    } else {
        m_movieStartTimeCode = DXUQuickTimeMovie::frameToTimeCode(frames, long(m_movieFrameRate));
    }
    didChange(QStringLiteral("movieStartTimeCode"));
    didChange(QStringLiteral("movieStartTimeCodeInFrames"));
}

void FWTMovie::setIsTimeUnitFrames(bool frames) {
    setKeyValue(QStringLiteral("isTimeUnitFrames"), m_isTimeUnitFrames, frames);
}

// Applies a preset by calling each setter, so each one's checks and notifications still run. A
// null preset is stored but changes nothing.
void FWTMovie::setUsedMoviePreset(std::shared_ptr<FWTMoviePreset> preset) {
    m_usedMoviePreset = std::move(preset);
    if (!m_usedMoviePreset)
        return;
    FWTMoviePreset& p = *m_usedMoviePreset;
    setMovieWidth(p.objectForKey(FWTDocumentSettingWidth).toUInt());
    setMovieHeight(p.objectForKey(FWTDocumentSettingHeight).toUInt());
    // A preset without a pixel-aspect setting ID is marked custom in its own dictionary, so the
    // preset object itself changes.
    if (p.objectForKey(FWTDocumentSettingPixelAspectRatioSettingID).isNull())
        p.dictonaryRepresentation().insert(FWTDocumentSettingPixelAspectRatioSettingID, FWTCustomPASPSettingID);
    setMoviePixelAspectRatio(p.objectForKey(FWTDocumentSettingPixelAspectRatio).toDouble());
    // The frame rate is set before the start offset because parsing a start timecode and
    // converting frames to timecode both use it.
    setMovieFrameRate(p.objectForKey(FWTDocumentSettingFrameRate).toUInt());
    long start = 0;
    const QVariant offset = p.objectForKey(FWTDocumentSettingStartFrameOffset);
    // An explicit frame offset wins. Otherwise the timecode string is parsed, and a failed parse
    // leaves the start at 0.
    if (offset.isValid() && !offset.isNull()) {
        start = long(offset.toLongLong());
    } else {
        TimeCodeTime tc;
        long frame = 0;
        if (DXUQuickTimeMovie::timeCodeStringToTCT(p.objectForKey(FWTDocumentSettingStartTimeCode).toString(),
                                                   long(m_movieFrameRate), &tc, &frame)
            == 0)
            start = frame;
    }
    setMovieStartTimeCodeInFrames(int(start));
    setIsTimeUnitFrames(p.objectForKey(FWTDocumentSettingIsTimeUnitFrames).toBool());
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMovieSettingsDidChangeNotification, this);
}

// --- frames, position, selection ---

moviekit::Track* FWTMovie::videoTrack() { return m_captureTrack ? m_captureTrack->theTrack() : nullptr; }

// The capture track's duration in movie time units, not frames; 0 without a movie or a capture
// track.
int FWTMovie::qtDuration() {
    moviekit::Track* track = videoTrack();
    return m_theMovie && track ? int(track->duration()) : 0;
}

void FWTMovie::setFrameCount(unsigned count) { setKeyValue(QStringLiteral("frameCount"), m_frameCount, count); }

// Derives the frame count from the capture track's duration and calls each setter only on a real
// change. hasStopMotionMovieFrames always follows whether the count is non-zero.
void FWTMovie::updateHasStopMotionMovieFrames() {
    if (!m_captureTrack)
        return;
    const unsigned count = unsigned(FWTFrameIndex(qtDuration()));
    if (count != m_frameCount)
        setFrameCount(count);
    if ((m_frameCount != 0) != m_hasStopMotionMovieFrames)
        setHasStopMotionMovieFrames(m_frameCount != 0);
}

void FWTMovie::setHasStopMotionMovieFrames(bool has) {
    setKeyValue(QStringLiteral("hasStopMotionMovieFrames"), m_hasStopMotionMovieFrames, has);
}

// Counts the whole movie's duration, while m_frameCount counts only the capture track.
int FWTMovie::getTotalFrameCount() const { return m_theMovie ? int(FWTFrameIndex(m_theMovie->duration())) : 0; }

// 1-based: time 0 is frame 1, and 0 means there is no movie.
int FWTMovie::movieFrame() const { return m_theMovie ? int(FWTFrameIndex(m_theMovie->currentTime())) + 1 : 0; }

// Both values are kept within 0 and the capture track's last frame index. With 24 frames, a cut of
// 30 becomes 24 and a cut of -3 becomes 0. With no capture track or no frames, both become 0.
void FWTMovie::clampCutPointAndFrameView(int* cut, int* view) const {
    if (m_captureTrack && m_frameCount != 0) {
        const moviekit::Track* track = m_captureTrack->theTrack();
        const int max = track ? int(FWTFrameIndex(track->duration())) : 0;
        *cut = std::max(0, std::min(*cut, max));
        *view = std::clamp(*view, 0, std::max(0, max));
    } else {
        *cut = 0;
        *view = 0;
    }
}

// Clamping also re-clamps the current view, since the track may have shrunk. The view is stored
// before the cut point, and the movie's playhead is not moved.
void FWTMovie::setCutPoint(int cutPoint) {
    int cut = cutPoint;
    int view = m_frameView;
    clampCutPointAndFrameView(&cut, &view);
    setKeyValue(QStringLiteral("frameView"), m_frameView, view);
    setKeyValue(QStringLiteral("cutPoint"), m_cutPoint, cut);
}

// Setting the current frame again does nothing. Otherwise the cut point follows the view, and the
// movie moves to the clamped frame, not the requested one.
void FWTMovie::setFrameView(int frame) {
    if (frame == m_frameView)
        return;
    int cut = frame;
    int view = frame;
    clampCutPointAndFrameView(&cut, &view);
    setKeyValue(QStringLiteral("frameView"), m_frameView, view);
    setKeyValue(QStringLiteral("cutPoint"), m_cutPoint, cut);
    movieGotoFrame(m_frameView);
}

// The selection is built from the clamped frame. Without editSelection it collapses to that frame.
// With editSelection it grows to include it: 5..10 becomes 5..12 when moving to 12, or 3..10 when
// moving to 3.
void FWTMovie::gotoFrame(int frame, bool editSelection) {
    setFrameView(frame);
    const int v = m_frameView;
    if (!editSelection) {
        setSelectionStart(v);
        setSelectionEnd(v);
        return;
    }
    if (v > m_selectionEnd)
        setSelectionEnd(v);
    if (v < m_selectionStart)
        setSelectionStart(v);
}

// A one-second step moves by the frame rate, for example 24 frames. Stepping past either end is
// clamped by setFrameView.
void FWTMovie::gotoNextFrame(bool oneSecond, bool editSelection) {
    gotoFrame(m_frameView + (oneSecond ? int(m_movieFrameRate) : 1), editSelection);
}

void FWTMovie::gotoPreviousFrame(bool oneSecond, bool editSelection) {
    gotoFrame(m_frameView - (oneSecond ? int(m_movieFrameRate) : 1), editSelection);
}

// Movie time converted to a 1-based frame, matching movieFrame().
void FWTMovie::gotoTimeOfMovie(const moviekit::Movie* movie) {
    if (movie)
        setFrameView(int(FWTFrameIndex(movie->currentTime())) + 1);
}

// A movie without frames counts as both at its start and at its end.
bool FWTMovie::isMovieAtStart() const { return m_frameCount == 0 || m_frameView == 0; }
bool FWTMovie::isMovieAtEnd() const { return m_frameCount == 0 || m_frameView == int(m_frameCount); }

void FWTMovie::setSelectionStart(int start) { setKeyValue(QStringLiteral("selectionStart"), m_selectionStart, start); }
void FWTMovie::setSelectionEnd(int end) { setKeyValue(QStringLiteral("selectionEnd"), m_selectionEnd, end); }

// Both bounds are inclusive, so 3..7 lasts 5 frames. A bound below 1 means there is no selection
// and gives 0.
int FWTMovie::selectionDuration() const {
    return m_selectionStart >= 1 && m_selectionEnd >= 1 ? m_selectionEnd + 1 - m_selectionStart : 0;
}

void FWTMovie::selectAll() {
    if (m_frameCount == 0) {
        deselect();
        return;
    }
    setSelectionStart(1);
    setSelectionEnd(int(m_frameCount));
}

void FWTMovie::deselect() {
    setSelectionStart(0);
    setSelectionEnd(0);
}

// Without addSelection, or without a selection, the frame becomes the whole selection. A frame
// outside the selection extends it. A frame inside moves the nearer bound, and a tie moves the
// end. With 10..20, frame 13 gives 13..20 and frame 15 gives 10..15.
void FWTMovie::modifySelection(int frame, bool addSelection) {
    if (!addSelection || m_selectionStart < 1 || m_selectionEnd < 1) {
        setSelectionStart(frame);
        setSelectionEnd(frame);
        return;
    }
    if (frame < m_selectionStart)
        setSelectionStart(frame);
    else if (frame > m_selectionEnd)
        setSelectionEnd(frame);
    else if (frame - m_selectionStart < m_selectionEnd - frame)
        setSelectionStart(frame);
    else
        setSelectionEnd(frame);
}

// --- the capture entry ---

int32_t FWTMovie::insertFrame(const imaging::Image& image, double aspectRatio, unsigned count, bool applyFilters) {
    // A missing capture track, a null image or a failed fit returns ParameterError before any
    // edit. The image's origin is moved to zero and it is fitted to the movie's size and pixel
    // aspect ratio before insertion. The selection moves only when the insert returns 0.
    FWTCaptureTrack* capture = theCaptureTrack();
    if (!capture || image.isNull())
        return moviekit::Result::ParameterError;
    const imaging::Image fitted = imaging::fitToMovieFrame(unifyOriginOfImage(image), aspectRatio, m_movieWidth,
                                                           m_movieHeight, m_moviePixelAspectRatio);
    if (fitted.isNull())
        return moviekit::Result::ParameterError;
    const int32_t result = capture->insertFrameAtCutPoint(fitted, count, applyFilters);
    if (result == 0)
        advanceMovieCutPointforFrameCount(count);
    return result;
}

// Selects the count frames ending at the current view: with view 10 and count 3, the selection is
// 8..10.
void FWTMovie::advanceMovieCutPointforFrameCount(unsigned count) {
    setSelectionStart(m_frameView - int(count) + 1);
    setSelectionEnd(m_frameView);
}

imaging::Image FWTMovie::unifyOriginOfImage(const imaging::Image& image) {
    return image.isNull() ? image : image.withOriginAtZero();
}

// --- markers storage ---

void FWTMovie::initMarkerDictionary() {
    // Column keys list the marker fields in display order. The counter starts at 1 so the first
    // default name is "Marker 1".
    m_markers = QVariantMap{
        {FWTMarkersColumnKeysKey, QVariantList{FWTMarkerFrameStartKey, FWTMarkerFrameEndKey, FWTMarkerTextKey,
                                               FWTMarkerColorKey, FWTMarkerDescriptionKey}},
        {FWTMarkersObjectsKey, QVariantList{}},
        {FWTMarkersNextColorIndexKey, 0},
        {FWTMarkersCounterKey, 1},
    };
}

// Replaces the whole map, including the colour and counter, and posts nothing; the marker
// controller announces changes itself.
void FWTMovie::setMarkers(const QVariantMap& markers) { m_markers = markers; }

QVariantList FWTMovie::markersArray() const { return m_markers.value(FWTMarkersObjectsKey).toList(); }

// Replaces only the marker list, leaving the colour index and counter as they were.
void FWTMovie::setMarkersArray(const QVariantList& markers) { m_markers.insert(FWTMarkersObjectsKey, markers); }

// A stable sort keeps markers with equal starts in their current relative order.
void FWTMovie::sortMarkers() {
    QVariantList list = markersArray();
    std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(FWTMarkerFrameStartKey).toLongLong()
               < b.toMap().value(FWTMarkerFrameStartKey).toLongLong();
    });
    setMarkersArray(list);
}

// Returns the first visible marker whose range contains the frame, with both ends inclusive: frame
// 20 matches 10..20. Hidden markers, negative bounds and negative frames match nothing.
QVariantMap FWTMovie::markerForFrameAtIndex(int frame) const {
    if (frame < 0)
        return {};
    for (const QVariant& v : markersArray()) {
        const QVariantMap m = v.toMap();
        const qint64 start = m.value(FWTMarkerFrameStartKey).toLongLong();
        const qint64 end = m.value(FWTMarkerFrameEndKey).toLongLong();
        if (m.value(FWTMarkerVisibleInTimelineKey).toBool() && start >= 0 && end >= 0 && start <= frame && frame <= end)
            return m;
    }
    return {};
}

QColor FWTMovie::markerColorForIndex(int index) {
    static const QColor colors[7] = {
        QColor::fromRgbF(1, 0, 0, 0.25f),       QColor::fromRgbF(1, 0.5f, 0, 0.35f),
        QColor::fromRgbF(1, 1, 0, 0.35f),       QColor::fromRgbF(0, 1, 0, 0.3f),
        QColor::fromRgbF(0, 1, 1, 0.25f),       QColor::fromRgbF(0, 0.3f, 0.9f, 0.4f),
        QColor::fromRgbF(0.5f, 0, 0.5f, 0.25f),
    };
    // The seven colours match the 0..6 range the colour index cycles through. Any other index
    // gives an invalid QColor.
    return index >= 0 && index < 7 ? colors[index] : QColor();
}

// --- playback settings ---

void FWTMovie::setPlayBackLoopMode(bool on) {
    // setKeyValue's result limits writes to real changes, so an unchanged value does not touch the
    // shared defaults.
    if (setKeyValue(QStringLiteral("playBackLoopMode"), m_playBackLoopMode, on))
        platform::UserDefaults::standardUserDefaults().setInteger(on ? 1 : 0, kPlayBackLoopMode);
}

void FWTMovie::setPlayBackSelectionOnly(bool on) {
    if (setKeyValue(QStringLiteral("playBackSelectionOnly"), m_playBackSelectionOnly, on))
        platform::UserDefaults::standardUserDefaults().setInteger(on ? 1 : 0, kPlayBackSelectionOnly);
}

// Unlike the other two playback options, this one is not persisted in the user defaults.
void FWTMovie::setPlaybackPlaysSoundtrack(bool on) {
    setKeyValue(QStringLiteral("playbackPlaysSoundtrack"), m_playbackPlaysSoundtrack, on);
}

// --- notifications and display ---

void FWTMovie::captureTrackFinishedEditing(QObject* sender) {
    // Reacts only to this movie's own capture track, so edits in other tracks or documents are
    // ignored.
    if (!m_theMovie || !m_captureTrack || sender != static_cast<QObject*>(m_captureTrack))
        return;
    updateHasStopMotionMovieFrames();
    requestMovieDisplayUpdate(true, false, false);
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Counts capture edits and saves through the window controller once the count reaches the
    // defaults' threshold. A threshold of 0 or less saves after every edit.
    if (defaults.boolForKey(kAutosaving)) {
        ++m_autosaveFramesCount;
        if (m_autosaveFramesCount >= defaults.integerForKey(kAutosavingCount)) {
            // The count resets even without a window controller, so the next save waits for a full
            // interval.
            m_autosaveFramesCount = 0;
            if (m_windowController)
                m_windowController->saveDocument();
        }
    }
}
