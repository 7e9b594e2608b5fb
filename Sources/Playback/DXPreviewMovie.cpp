// DXPreviewMovie: set-up, the dirty range, the render control and undo.
#include "DXPreviewMovie.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMoviePreset.h"
#include "FWTMovieTrack.h"

#include "DXLog.h"
#include "DXProgressController.h"
#include "FWTGeneralError.h"

#include "Dispatch.h"
#include "Document.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int MovieLogDomain = 7;

// Shared by every instance through this function-local static; an empty function means no provider
// is installed, and fireStartRenderingCommand then treats the running interval as infinite.
std::function<double()>& timelapseIntervalProvider() {
    static std::function<double()> provider;
    return provider;
}

} // namespace

// Both timers are owned here. The render-control timer polls renderControl every 100 ms. The
// single-shot start timer is re-armed by each edit, so rendering is only considered once edits
// pause.
DXPreviewMovie::DXPreviewMovie(QObject* parent)
    : FWTPreviewMovieControllerInterface(parent), m_renderControlTimer(std::make_unique<QTimer>()),
      m_startTimer(std::make_unique<QTimer>()) {
    m_renderControlTimer->setInterval(100);
    QObject::connect(m_renderControlTimer.get(), &QTimer::timeout, this, [this] { renderControl(); });
    m_renderControlTimer->start();
    m_startTimer->setSingleShot(true);
    QObject::connect(m_startTimer.get(), &QTimer::timeout, this, [this] { fireStartRenderingCommand(); });
    registerForNotifications();
}

// cleanup runs first so that any render thread has ended before the preview movie and its
// temporary file are dropped under the lock.
DXPreviewMovie::~DXPreviewMovie() {
    cleanup();
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    if (m_previewMovie) {
        m_previewMovie.reset();
        if (!m_previewTempFile.isEmpty())
            QFile::remove(m_previewTempFile);
    }
    m_previewTempFile.clear();
}

void DXPreviewMovie::setWindowController(FWTMovieDocumentWindowController* windowController) {
    m_windowController = windowController;
}

void DXPreviewMovie::setStopMotionMovie(FWTMovie* movie) { m_movie = movie; }

// m_observing keeps a second call from adding the same observers twice. The preview-setting
// notification and the four track notifications all end in dirtyAll.
void DXPreviewMovie::registerForNotifications() {
    if (m_observing)
        return;
    m_observing = true;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTMoviePreviewSettingDidChangeNotification, nullptr,
                       [this](const platform::Notification& n) { previewSettingDidChange(n.object); });
    for (const QString& name : {FWTTrackImportedNotification, FWTTrackRemovedNotification, FWTTrackEnabledNotification,
                                FWTTrackDisabledNotification})
        center.addObserver(this, name, nullptr,
                           [this](const platform::Notification& n) { trackChangedNotification(n.object); });
}

void DXPreviewMovie::unregisterForNotifications() {
    if (!m_observing)
        return;
    m_observing = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// A notification without an object is ignored; any non-null sender invalidates the whole preview.
void DXPreviewMovie::previewSettingDidChange(QObject* sender) {
    if (sender)
        dirtyAll();
}

void DXPreviewMovie::trackChangedNotification(QObject* sender) {
    // Any document's visual track: the tracks do not say whose they are.
    if (auto* track = qobject_cast<FWTMovieTrack*>(sender); track && track->hasVisualContent())
        dirtyAll();
}

// Idempotent through m_cleanedUp. Notifications go first so no new dirtyAll arrives. Timers stop
// so renderControl cannot start another render. The running render is cancelled and waited for
// before the master-movie copy it reads is released. After this,
// cancelRenderingAndFireStartRenderCommandWithDelay no longer re-arms the start timer.
void DXPreviewMovie::cleanup() {
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    unregisterForNotifications();
    stopPlaybackForCleanup();
    m_renderControlTimer->stop();
    m_startTimer->stop();
    killRenderPreviewMovieThread();
    if (m_renderThread.joinable())
        m_renderThread.join();
    m_masterMovieCopy.reset();
}

// --- the dirty range --------------------------------------------------------------------

bool DXPreviewMovie::previewIsDirty() const {
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    return m_dirty.dirty;
}

int DXPreviewMovie::previewDirtyStart() const {
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    // A clean preview reports 0 for both ends, whatever stale values the range still holds.
    return m_dirty.dirty ? m_dirty.start : 0;
}

int DXPreviewMovie::previewDirtyEnd() const {
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    return m_dirty.dirty ? m_dirty.end : 0;
}

bool DXPreviewMovie::isPreviewDirtyAtFrame(int position) const {
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    // The range is half-open: with [2, 10) dirty, position 9 is dirty and position 10 is not.
    return m_dirty.dirty && m_dirty.start <= position && position < m_dirty.end;
}

// Setting dirty to true keeps the previous start and end; only clearing resets them to 0. The
// announcement is made after the lock is released.
void DXPreviewMovie::setPreviewDirtyState(bool dirty) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        m_dirty.dirty = dirty;
        if (!dirty)
            m_dirty.start = m_dirty.end = 0;
    }
    announceDirtyRange();
}

void DXPreviewMovie::announceDirtyRange() {
    if (!platform::isMainThread()) {
        announceDirtyRangeOnMainThread();
        return;
    }
    // These names match the Q_PROPERTY names, so observers of those properties re-read the range.
    for (const char* key : {"previewIsDirty", "previewDirtyStart", "previewDirtyEnd"})
        announce(QString::fromLatin1(key));
}

// The exchange coalesces announcements: while one dispatch is pending, further calls from other
// threads return at once. The flag is reset before announcing, so a change that arrives during the
// announcement schedules another one.
void DXPreviewMovie::announceDirtyRangeOnMainThread() {
    // Observers draw; they learn of a range the render thread cleared on the main thread, once
    // however many changes arrive before it gets there.
    if (m_announcePending.exchange(true))
        return;
    platform::dispatchMain(this, [this] {
        m_announcePending = false;
        announceDirtyRange();
    });
}

// Grows the range to the union of both spans, including any gap between them. With [5, 10) dirty,
// extending by (2, 2) gives [2, 10), and extending by (20, 3) gives [5, 23). The caller must hold
// m_previewMovieLock.
void DXPreviewMovie::extendLocked(int start, int duration) {
    const int end = start + duration;
    if (m_dirty.dirty) {
        if (m_dirty.start > start)
            m_dirty.start = start;
        if (m_dirty.end < end)
            m_dirty.end = end;
    } else {
        m_dirty = {true, start, end};
    }
}

// Inserted frames shift everything after them, so a dirty end at or after the insertion point
// moves right by the duration. With [10, 20) dirty, inserting 5 frames at 15 gives [10, 25), and
// inserting 5 at 30 gives [10, 35). Inserting 3 at 5 gives [5, 23).
void DXPreviewMovie::insertPreviewSegmentStarting(int start, int duration) {
    if (duration <= 0 || start < 0)
        return;
    cancelRenderingAndFireStartRenderCommandWithDelay();
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        if (m_dirty.dirty) {
            if (m_dirty.start > start)
                m_dirty.start = start;
            m_dirty.end = m_dirty.end > start ? m_dirty.end + duration : start + duration;
        } else {
            m_dirty = {true, start, start + duration};
        }
        // An empty segment keeps the frames behind the insertion at their rendered pictures.
        if (m_previewMovie && FWTFrameTime(start) < m_previewMovie->duration()) {
            moviekit::ResultCode error = moviekit::Result::NoError;
            if (moviekit::Track* track = m_previewMovie->track(1))
                error = track->insertEmptySegment(FWTFrameTime(start), FWTFrameTime(duration));
            if (error != moviekit::Result::NoError && sDomainLevel[MovieLogDomain] >= 1)
                DXLog(QStringLiteral(
                          "%s - Error while inserting empty movie segment into movie segment %d - %d (Error: %d)"),
                      __func__, start, start + duration, int(error));
        }
    }
    announceDirtyRange();
}

// Positions behind the removed span shift left; positions inside it collapse onto start. With [10,
// 20) dirty, removing 3 frames at 12 gives [10, 17), and removing 10 at 5 gives [5, 10). Removing
// 30 at 0 leaves [0, 0), which clears the range.
void DXPreviewMovie::removePreviewSegmentStarting(int start, int duration) {
    if (duration <= 0 || start < 0)
        return;
    cancelRenderingAndFireStartRenderCommandWithDelay();
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        if (m_dirty.dirty) {
            const int end = start + duration;
            if (m_dirty.start > start)
                m_dirty.start = m_dirty.start <= end ? start : m_dirty.start - duration;
            if (m_dirty.end > start)
                m_dirty.end = m_dirty.end <= end ? start : m_dirty.end - duration;
            if (m_dirty.start == m_dirty.end)
                m_dirty = {};
        }
        if (m_previewMovie) {
            if (moviekit::Track* track = m_previewMovie->track(1)) {
                const moviekit::TimeValue from = FWTFrameTime(start);
                // The deleted length is clipped to what the track holds from that point. A removal
                // starting at or past the track's end deletes nothing.
                const moviekit::TimeValue length =
                    std::min<moviekit::TimeValue>(FWTFrameTime(duration), track->duration() - from);
                if (length > 0)
                    track->deleteSegment(from, length);
            }
        }
    }
    announceDirtyRange();
}

void DXPreviewMovie::extendDirtySegmentStarting(int start, int duration) {
    if (duration <= 0 || start < 0)
        return;
    // Frames changed in place while a render may be exporting the old pictures: the render is
    // cancelled and the range grows under the same locks as an insertion, so a finishing
    // render cannot clear the new frames from the range.
    cancelRenderingAndFireStartRenderCommandWithDelay();
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        extendLocked(start, duration);
    }
    announceDirtyRange();
}

// With first 3, last 5 and point 10, the range becomes [2, 10); with point 0 it becomes [0, 5).
// Any existing dirty range is widened, not replaced.
void DXPreviewMovie::movePreviewFramesStarting(int first, int last, int point) {
    if (last < first || first < 1 || point < 0)
        return;
    // Frames first … last (from 1) moved to position point: every position between the old
    // and the new place changes, [min(first − 1, point), max(last, point)) counted from 0.
    const int start = std::min(first - 1, point);
    const int end = std::max(last, point);
    cancelRenderingAndFireStartRenderCommandWithDelay();
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        extendLocked(start, end - start);
    }
    announceDirtyRange();
}

// Follows the documented lock order: the dirty-state lock, then the preview-movie lock. Without a
// movie the range becomes dirty but empty, [0, 0). The preview movie is disposed, so the next
// render rebuilds it from scratch.
void DXPreviewMovie::dirtyAll() {
    cancelRenderingAndFireStartRenderCommandWithDelay();
    {
        std::lock_guard<std::mutex> dirtyLock(m_dirtyStateLock);
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        const int frames = m_movie ? int(m_movie->frameCount()) : 0;
        m_dirty = {true, 0, frames};
        disposePreviewMovie();
    }
    announceDirtyRange();
}

// Edit states are cleared together with the movie they belong to, so undo data recorded earlier
// finds no state to apply. The lock is recursive, so this method is also safe to call from
// dirtyAll, which already holds it.
void DXPreviewMovie::disposePreviewMovie() {
    dropPlayBackMovie();
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    if (m_previewMovie) {
        m_previewMovie.reset();
        m_editStates.clear();
        if (!m_previewTempFile.isEmpty())
            QFile::remove(m_previewTempFile);
        m_previewTempFile.clear();
    }
}

QString DXPreviewMovie::thePreviewTempFile() const {
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    return m_previewTempFile;
}

// --- render control ---------------------------------------------------------------------

void DXPreviewMovie::setRunningTimelapseIntervalProvider(std::function<double()> provider) {
    timelapseIntervalProvider() = std::move(provider);
}

// Only a render in progress is asked to cancel; an idle control keeps its command. The delay comes
// from the user defaults in milliseconds, with negatives clamped to 0, so 1.5 seconds becomes
// 1500. Starting the single-shot timer again restarts its countdown, so each edit pushes the start
// back.
void DXPreviewMovie::cancelRenderingAndFireStartRenderCommandWithDelay() {
    {
        std::lock_guard<std::mutex> lock(m_dirtyStateLock);
        if (m_state == StateRendering)
            m_command = CommandCancel;
    }
    if (m_cleanedUp)
        return;
    const float seconds =
        platform::UserDefaults::standardUserDefaults().floatForKey(DXPreviewStartRenderingAfterSecondsKey);
    m_startTimer->start(std::max(0, int(std::lround(seconds * 1000.0f))));
}

// A background render is requested only when the dirty span has at least the minimum number of
// frames, background rendering is enabled, and every running time-lapse is slower than the minimum
// interval. With a minimum of 2.0 s, a time-lapse capturing every 1.0 s blocks rendering; with no
// provider installed, the interval is infinite and passes.
void DXPreviewMovie::fireStartRenderingCommand() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const qint64 minFrames = defaults.integerForKey(DXPreviewStartRenderingMinFramesKey);
    const bool background = defaults.boolForKey(DXPreviewRenderingInBackgroundKey);
    const double minInterval = defaults.doubleForKey(DXPreviewRenderingTimelapseMinIntervalKey);
    const double running =
        timelapseIntervalProvider() ? timelapseIntervalProvider()() : std::numeric_limits<double>::infinity();
    std::unique_lock<std::mutex> lock(m_dirtyStateLock);
    bool dirtyEnough = false;
    {
        std::lock_guard<std::recursive_mutex> movieLock(m_previewMovieLock);
        dirtyEnough = m_dirty.dirty && m_dirty.end - m_dirty.start >= minFrames;
    }
    // The negated comparison also rejects a NaN interval.
    if (!dirtyEnough || !background || !(running > minInterval))
        return;
    if (m_state == StateIdle) {
        m_command = CommandBackground;
        return;
    }
    // The non-recursive dirty-state lock must be released first, because the call below takes it
    // again. A render that is running or stopping is cancelled, and the check is retried after
    // another delay.
    lock.unlock();
    cancelRenderingAndFireStartRenderCommandWithDelay();
}

// State and command are read once into locals, so one tick acts on a single consistent pair. A
// stopping render goes idle only after its thread has reported its end through m_renderRunning.
void DXPreviewMovie::renderControl() {
    const int state = m_state;
    const int command = m_command;
    if (state == StateStopping) {
        if (!m_renderRunning) {
            m_state = StateIdle;
            m_command = CommandNone;
        }
        return;
    }
    if (state != StateIdle || (command != CommandBackground && command != CommandOnDemand))
        return;
    // A render that has just gone idle may still be leaving its thread: the next tick starts.
    if (m_renderRunning)
        return;
    joinFinishedRenderThread();
    // A component that is not thread-safe can only render on the main thread, synchronously inside
    // this tick. That happens only for an on-demand request; a background request is dropped. Any
    // other nonzero result is logged and the command is dropped as well.
    const int16_t result = prepareRenderingStep();
    if (result == 0) {
        m_state = StateRendering;
        startRenderThread();
    } else if (result == ComponentNotThreadSafe) {
        if (command == CommandOnDemand) {
            m_state = StateRendering;
            m_renderRunning = true;
            renderStep();
        }
    } else {
        DXLog(QStringLiteral("RenderControl: Prepare Rendering failed."));
    }
    m_command = CommandNone;
}

// A thread object that has already finished is joined before it is replaced, since assigning to a
// joinable std::thread would terminate the program.
void DXPreviewMovie::startRenderThread() {
    if (m_renderThread.joinable())
        m_renderThread.join();
    m_renderRunning = true;
    m_renderThread = std::thread([this] { renderStep(); });
}

void DXPreviewMovie::joinFinishedRenderThread() {
    if (m_renderThread.joinable() && !m_renderRunning)
        m_renderThread.join();
}

// The flags change under m_renderEndMutex so that a waiter checking its predicate cannot miss the
// notification. The compare-exchange clears only a cancel request; a background or on-demand
// command posted meanwhile survives for the next tick.
void DXPreviewMovie::finishRender(int16_t code) {
    m_lastRenderResult = code;
    m_masterMovieCopy.reset();
    if (code != 0 && code != NothingToRender)
        DXLog(QStringLiteral("Preview movie rendering on background thread ended with error code %d"), int(code));
    {
        std::lock_guard<std::mutex> lock(m_renderEndMutex);
        m_state = StateIdle;
        // A cancel request has been answered by the end of the render.
        int cancel = CommandCancel;
        m_command.compare_exchange_strong(cancel, CommandNone);
        m_isRendering = false;
        m_renderRunning = false;
    }
    m_renderEnded.notify_all();
}

// The second wait blocks until the render started by renderControl has ended. If the preview is
// clean, or the control is not idle, this simply waits for whatever is running.
void DXPreviewMovie::forceRendering() {
    // A render that is ending first ends, so that the one asked for here can start.
    waitUntilRenderingFinished();
    if (m_state == StateIdle && previewIsDirty()) {
        m_command = CommandBackground;
        renderControl();
    }
    waitUntilRenderingFinished();
}

// Also returns true when a render is already running, showing the sheet over it. The sheet is
// opened before renderControl, so a synchronous render on the main thread already has its sheet.
bool DXPreviewMovie::forceRenderingWithProgress() {
    if (m_state == StateIdle && previewIsDirty()) {
        m_command = CommandOnDemand;
        openProgressSheet();
        renderControl();
        return true;
    }
    if (m_renderRunning) {
        openProgressSheet();
        return true;
    }
    return false;
}

// The thread is joined only after waking, once finishRender has marked the render as no longer
// running.
void DXPreviewMovie::waitUntilRenderingFinished() {
    std::unique_lock<std::mutex> lock(m_renderEndMutex);
    m_renderEnded.wait(lock, [this] { return !m_renderRunning; });
    lock.unlock();
    joinFinishedRenderThread();
}

void DXPreviewMovie::killRenderPreviewMovieThread() {
    if (m_renderRunning)
        m_command = CommandCancel;
    waitUntilRenderingFinished();
}

// After a cancel the state becomes stopping; renderControl returns it to idle once m_renderRunning
// is false.
bool DXPreviewMovie::checkRenderThreadState() {
    if (m_command == CommandCancel) {
        m_state = StateStopping;
        return false;
    }
    return true;
}

// m_isProgressSheetOpen keeps the sheet from being opened twice. The sheet's cancel action calls
// cancelCurrentAction.
void DXPreviewMovie::openProgressSheet() {
    if (m_isProgressSheetOpen)
        return;
    m_isProgressSheetOpen = true;
    const QString table = QStringLiteral("FWTDocument");
    DXProgressController::sharedController()->beginProgressSheet(
        platform::localizedString(table, QStringLiteral("Render Preview")),
        platform::localizedString(table, QStringLiteral("Rendering frames…")),
        platform::localizedString(table, QStringLiteral("LocalNotificationPreviewImageRenderingFramesFinished"),
                                  QStringLiteral("Finished rendering frames")),
        -1.0f, m_windowController ? m_windowController->window() : nullptr, [this] { cancelCurrentAction(); });
}

void DXPreviewMovie::closeProgressSheet() {
    if (!m_isProgressSheetOpen)
        return;
    m_isProgressSheetOpen = false;
    DXProgressController::sharedController()->endProgressSheet();
}

// Nothing is shown when there is no window controller or document.
void DXPreviewMovie::presentError(int32_t code) {
    if (m_windowController && m_windowController->document())
        m_windowController->document()->presentError(FWTGeneralError::generalErrorWithCode(code));
}

// --- undo -------------------------------------------------------------------------------

void DXPreviewMovie::addUndoDataToDictionary(QVariantMap& undoData) {
    // Edit-state keys start at 1, so 0 in undo data means that no state was recorded. The dirty
    // range is stored even when there is no preview movie.
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    if (m_previewMovie) {
        const uint64_t key = m_nextEditStateKey++;
        m_editStates[key] = m_previewMovie->newEditState();
        undoData.insert(DXPreviewMovieUndoStateKey, QVariant::fromValue<qulonglong>(key));
        undoData.insert(DXPreviewMovieUndoIDKey, QVariant::fromValue<qulonglong>(m_previewMovieUndoID.load()));
    }
    undoData.insert(DXPreviewMovieIsDirtyKey, m_dirty.dirty ? 1 : 0);
    undoData.insert(DXPreviewMovieDirtyStartKey, m_dirty.dirty ? m_dirty.start : 0);
    undoData.insert(DXPreviewMovieDirtyEndKey, m_dirty.dirty ? m_dirty.end : 0);
}

void DXPreviewMovie::useUndoData(QVariantMap& undoData) {
    // Missing entries read as 0. An undo ID of 0 never matches, so the undo falls back to
    // dirtyAll.
    const uint64_t stateKey = undoData.value(DXPreviewMovieUndoStateKey).toULongLong();
    const uint64_t undoID = undoData.value(DXPreviewMovieUndoIDKey).toULongLong();
    bool applied = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        // The snapshot applies only to the same preview movie, identified by its undo ID. A
        // missing state key restores the dirty range alone.
        if (m_previewMovie && undoID != 0 && undoID == m_previewMovieUndoID.load()) {
            if (stateKey != 0) {
                if (auto it = m_editStates.find(stateKey); it != m_editStates.end())
                    m_previewMovie->useEditState(it->second);
            }
            const bool dirty = undoData.value(DXPreviewMovieIsDirtyKey).toInt() != 0;
            m_dirty.start = undoData.value(DXPreviewMovieDirtyStartKey).toInt();
            m_dirty.end = undoData.value(DXPreviewMovieDirtyEndKey).toInt();
            m_dirty.dirty = dirty;
            if (!dirty)
                m_dirty.start = m_dirty.end = 0;
            applied = true;
        }
    }
    if (applied) {
        // The restored range may need rendering again, so the delayed start is re-armed.
        cancelRenderingAndFireStartRenderCommandWithDelay();
        announceDirtyRange();
    } else {
        // The preview movie was replaced since the snapshot: its edit state means nothing now.
        dirtyAll();
    }
}

// Entries without a key or ID recorded nothing. An edit state is erased only while its preview
// movie is current.
void DXPreviewMovie::dismissUndoData(QVariantMap& undoData) {
    const uint64_t stateKey = undoData.value(DXPreviewMovieUndoStateKey).toULongLong();
    const uint64_t undoID = undoData.value(DXPreviewMovieUndoIDKey).toULongLong();
    if (stateKey == 0 || undoID == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
    if (undoID == m_previewMovieUndoID.load())
        m_editStates.erase(stateKey);
}

// Only logs; nothing is changed.
void DXPreviewMovie::youDontExistYet() {
    DXLog(QStringLiteral("Something is wrong with the Undo/Redo stack: DXPreviewMovie always exists but received the "
                         "message youDontExistYet."));
}
