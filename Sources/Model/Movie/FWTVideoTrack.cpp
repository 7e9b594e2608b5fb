/*
 * Keeps a visual track's timeline thumbnails in step with its frame edits by handing each change
 * to the track's render thread and its table, which is reached only through withTable. Most edits
 * first give the thread a restart command, dropping or keeping the request it is rendering, and
 * then reshape the table. Lookups by frame or by time both end in _thumbnailAtFrame, which extends
 * the table or schedules entries. The thread calls back only through the Host that hostFor builds:
 * once for a single-track copy of the movie and once for each finished thumbnail. Undo stores the
 * table and the pending requests under keys made from the track ID, and restores them after the
 * base track.
 */
#include "FWTVideoTrack.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"

#include "DXImage.h"
#include "DXRectFunctions.h"

#include "Dispatch.h"
#include "KeyPathObserver.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include "Movie.h"
#include "Track.h"

#include <cmath>

FWTThumbnailRenderThread::Host FWTVideoTrack::hostFor(FWTVideoTrack* track) {
    // The render thread holds only this guard of the track. What it queues runs on the main
    // thread, where the track is destroyed, so a request or an announcement that arrives after
    // the track has gone finds the guard empty and does nothing.
    const QPointer<FWTVideoTrack> guard(track);
    FWTThumbnailRenderThread::Host host;
    // Called by the render thread when it needs a movie to render from; the copy is built later on
    // the main thread and handed over by createCloneMasterMovie.
    host.requestMovieCopy = [guard] {
        platform::dispatchMain([guard] {
            if (FWTVideoTrack* t = guard.data())
                t->createCloneMasterMovie();
        });
    };
    // frameIndex is forwarded unchanged as the FWTThumbnailIndex user-info value, so timeline
    // observers can redraw just that thumbnail.
    host.thumbnailRendered = [guard](int frameIndex) {
        platform::dispatchMain([guard, frameIndex] {
            if (FWTVideoTrack* t = guard.data())
                platform::NotificationCenter::defaultCenter().postNotificationName(FWTThumbnailRenderedNotification, t,
                                                                                   {{FWTThumbnailIndex, frameIndex}});
        });
    };
    return host;
}

// The user default is read once here and passed to the thread's constructor, so changing it later
// does not affect tracks that already exist.
FWTVideoTrack::FWTVideoTrack(moviekit::FourCC mediaType) : FWTMovieTrack(mediaType) {
    const bool render = platform::UserDefaults::standardUserDefaults().boolForKey(FWTDisplayThumbnailsDefaultKey);
    m_renderThread = std::make_unique<FWTThumbnailRenderThread>(render, hostFor(this));
}

FWTVideoTrack::~FWTVideoTrack() {
    // Joined before anything of the track goes.
    m_renderThread->stop();
}

QSizeF FWTVideoTrack::thumbnailPixelSize() const {
    // Without a movie the size is empty, which createCloneMasterMovie then passes on in the copy
    // it hands to the thread.
    const FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return {};
    const double side = FWTThumbnailRenderThread::maximumThumbnailSide;
    return DXNSRectByRectFittingNonIntegralInRect(movie->getMovieNSRect(), QRectF(0, 0, side, side), false).size();
}

int FWTVideoTrack::thumbnailCount() const {
    const moviekit::Track* track = theTrack();
    if (!track)
        return 0;
    // The product is formed in 64 bits and clamped to INT32_MAX, so a long track or a large factor
    // cannot overflow the int count. For example, factor 2 and a duration giving frame index 50
    // yields 100.
    return int(std::min<int64_t>(INT32_MAX, int64_t(thumbnailsFramerateFactor()) * FWTFrameIndex(track->duration())));
}

// --- thumbnails for the timeline ---

std::shared_ptr<DXImage> FWTVideoTrack::thumbnailAtFrame(int frame, bool renderIfMissing) {
    // Frames count from 1 and indexes from 0, whatever the factor: frame 1 is index 0, and frame 0
    // becomes −1, which _thumbnailAtFrame rejects.
    return _thumbnailAtFrame(frame - 1, renderIfMissing);
}

std::shared_ptr<DXImage> FWTVideoTrack::thumbnailAtTime(double seconds, bool renderIfMissing) {
    const FWTMovie* movie = theStopMotionMovie();
    const double rate = movie ? double(movie->movieFrameRate()) : 0.0;
    // Without a movie the rate is 0, so every time maps to index 0. With factor 1 at 12 fps, 2.5 s
    // gives trunc(30.0) = 30.
    const double index = std::trunc(double(thumbnailsFramerateFactor()) * rate * seconds);
    // The negated comparison also rejects NaN. Negative and out-of-range values return before the
    // int cast, whose result would otherwise be undefined.
    if (!(index >= 0) || index > double(INT32_MAX))
        return nullptr;
    return _thumbnailAtFrame(int(index), renderIfMissing);
}

std::shared_ptr<DXImage> FWTVideoTrack::_thumbnailAtFrame(int index, bool scheduleWhenMissing) {
    if (index < 0)
        return nullptr;
    // The track length is read before the table is entered. An index at or past it is outside the
    // track, so it is neither stored nor scheduled.
    const int limit = thumbnailCount();
    return m_renderThread->withTable([&](FWTThumbnailTable& table) -> std::shared_ptr<DXImage> {
        // With 10 entries and a limit of 15, index 12 extends the table with missing entries up to
        // 12 and schedules only 12 if asked; index 20 changes nothing. Either way the caller gets
        // null this time.
        if (index >= table.entryCount()) {
            if (index < limit) {
                table.extendTo(index);
                if (scheduleWhenMissing)
                    table.schedule(index);
            }
            return nullptr;
        }
        if (auto image = table.imageAt(index))
            return image;
        if (scheduleWhenMissing)
            table.schedule(index);
        return nullptr;
    });
}

void FWTVideoTrack::beginGrouping() {
    m_renderThread->withTable([](FWTThumbnailTable& table) { table.beginGrouping(); });
}

void FWTVideoTrack::endGrouping() {
    m_renderThread->withTable([](FWTThumbnailTable& table) { table.endGrouping(); });
}

// --- keeping the table in step ---

void FWTVideoTrack::initThumbnails() {
    // Every entry is about to be replaced, so the request being rendered is dropped rather than
    // kept.
    doThreadCommand(FWTThumbnailRenderThread::RestartDroppingRequest, false, 0);
    const int count = thumbnailCount();
    m_renderThread->withTable([count](FWTThumbnailTable& table) { table.resetEntries(count); });
}

void FWTVideoTrack::createThumbnailsStarting(int start, int duration) {
    // The entries stay where they are; only their pictures are stale, so the current request is
    // kept and the range is queued again.
    doThreadCommand(FWTThumbnailRenderThread::RestartKeepingRequest, false, 0);
    m_renderThread->withTable([=](FWTThumbnailTable& table) { table.scheduleRange(start, duration); });
}

void FWTVideoTrack::insertThumbnailsStarting(int start, int duration) {
    doThreadCommand(FWTThumbnailRenderThread::RestartKeepingRequest, false, 0);
    m_renderThread->withTable([=](FWTThumbnailTable& table) { table.insertEntries(start, duration); });
}

void FWTVideoTrack::removeThumbnailsStarting(int start, int duration) {
    // Unlike insert and move, this drops the current request before its entries may be removed.
    doThreadCommand(FWTThumbnailRenderThread::RestartDroppingRequest, false, 0);
    m_renderThread->withTable([=](FWTThumbnailTable& table) { table.removeEntries(start, duration); });
}

void FWTVideoTrack::moveThumbnailsStarting(int first, int last, int point, bool duplicating) {
    doThreadCommand(FWTThumbnailRenderThread::RestartKeepingRequest, false, 0);
    m_renderThread->withTable([=](FWTThumbnailTable& table) { table.moveEntries(first, last, point, duplicating); });
}

// --- thread control ---

void FWTVideoTrack::doThreadCommand(int command, bool wait, float timeoutSeconds) {
    // Seconds become whole milliseconds: 2.0 gives 2000 ms. Without wait the timeout is passed but
    // the call does not block.
    m_renderThread->doThreadCommand(command, wait,
                                    std::chrono::milliseconds(std::lround(double(timeoutSeconds) * 1000.0)));
}

void FWTVideoTrack::createCloneMasterMovie() {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !movie->theMovie() || !track)
        return; // no copy: the thread gives up on the request at its deadline
    FWTThumbnailRenderThread::MovieCopy copy;
    copy.movie = movie->createCloneMovie();
    if (!copy.movie)
        return;
    const uint32_t id = track->id();
    // The loop walks from the last track down to 1, so disposing a track never shifts the index of
    // a track still to be visited. Every track whose ID differs from this one's is disposed.
    for (int i = copy.movie->trackCount(); i >= 1; --i)
        if (moviekit::Track* other = copy.movie->track(i); other->id() != id)
            copy.movie->disposeTrack(other);
    // Everything the thread needs is captured here on the main thread, so the thread never reads
    // the track or the project movie itself.
    copy.trackId = id;
    copy.thumbnailSize = thumbnailPixelSize();
    copy.movieRect = movie->getMovieNSRect();
    copy.framerateFactor = thumbnailsFramerateFactor();
    m_renderThread->handOverMovieCopy(std::move(copy));
}

// --- overrides ---

void FWTVideoTrack::setTheStopMotionMovie(FWTMovie* movie) {
    FWTMovieTrack::setTheStopMotionMovie(movie);
    // The render thread must not reach into the preview movie: its playing state is mirrored
    // here, on the main thread, as the preview movie announces it.
    m_previewMovieRunning.cancel();
    m_renderThread->setPreviewMovieRunning(false);
    if (!movie)
        return;
    FWTThumbnailRenderThread* thread = m_renderThread.get();
    // The Initial option delivers the current value at once, so the thread knows the state before
    // any change is announced.
    m_previewMovieRunning = platform::observe(
        movie, QStringLiteral("theDXPreviewMovie.isPreviewMovieRunning"),
        platform::ObservingOption::Initial | platform::ObservingOption::New,
        [thread](const QVariant&, const QVariant& running) { thread->setPreviewMovieRunning(running.toBool()); });
}

void FWTVideoTrack::removeTrackContent() {
    doThreadCommand(FWTThumbnailRenderThread::RestartKeepingRequest, false, 0);
    // The table is emptied before the base removes the frames whose thumbnails it holds.
    m_renderThread->withTable([](FWTThumbnailTable& table) { table.clear(); });
    FWTMovieTrack::removeTrackContent();
}

void FWTVideoTrack::willChangeQTMovie() {
    FWTMovieTrack::willChangeQTMovie();
    // Waits up to two seconds for the thread to take the pause, so it is not rendering while the
    // movie changes; didChangeQTMovie resumes it after the base has finished.
    doThreadCommand(FWTThumbnailRenderThread::Pause, true, 2.0f);
}

void FWTVideoTrack::didChangeQTMovie() {
    FWTMovieTrack::didChangeQTMovie();
    doThreadCommand(FWTThumbnailRenderThread::Resume, false, 0);
}

void FWTVideoTrack::cleanup() {
    // The thread is stopped before the base cleanup runs; the destructor stops it again.
    m_renderThread->stop();
    FWTMovieTrack::cleanup();
}

void FWTVideoTrack::updateUndoKeys() const {
    const long id = long(trackId());
    // The keys are rebuilt only when the ID changes. The initial −1 forces a build on first use;
    // ID 7 gives keys ending in "Track ID 7".
    if (id == m_undoKeysTrackId)
        return;
    m_undoKeysTrackId = id;
    m_thumbnailIndexTableUndoKey = QString::asprintf("Thumbnail Index Table Undo Data for Track ID %ld", id);
    m_thumbnailsToCreateUndoKey = QString::asprintf("Thumbnail To Create Undo Data for Track ID %ld", id);
}

QString FWTVideoTrack::thumbnailIndexTableUndoKey() const {
    updateUndoKeys();
    return m_thumbnailIndexTableUndoKey;
}

QString FWTVideoTrack::thumbnailsToCreateUndoKey() const {
    updateUndoKeys();
    return m_thumbnailsToCreateUndoKey;
}

void FWTVideoTrack::addUndoDataToDictionary(QVariantMap& undoData) {
    // The table and the requests are shared with the live ones until the next edit: an undo
    // point costs the same however many frames the track has.
    const QString tableKey = thumbnailIndexTableUndoKey();
    const QString requestsKey = thumbnailsToCreateUndoKey();
    // Both snapshots are taken inside one withTable call, so the index table and the requests
    // describe the same moment.
    m_renderThread->withTable([&](FWTThumbnailTable& table) {
        undoData.insert(tableKey, QVariant::fromValue(table.indexTableSnapshot()));
        undoData.insert(requestsKey, QVariant::fromValue(table.requestsSnapshot()));
    });
    FWTMovieTrack::addUndoDataToDictionary(undoData);
}

void FWTVideoTrack::useUndoData(QVariantMap& undoData) {
    FWTMovieTrack::useUndoData(undoData);
    // The base restores first; then the request in flight is dropped, since the table it refers to
    // is about to be replaced.
    doThreadCommand(FWTThumbnailRenderThread::RestartDroppingRequest, false, 0);
    const QString tableKey = thumbnailIndexTableUndoKey();
    // A dictionary without this track's table key leaves the table as it is.
    if (!undoData.contains(tableKey))
        return;
    const auto indexTable = undoData.value(tableKey).value<FWTSharedIntList>();
    // No separate check is made for the requests key; a missing entry yields a default-constructed
    // list.
    const auto requests = undoData.value(thumbnailsToCreateUndoKey()).value<FWTSharedIntList>();
    m_renderThread->withTable([&](FWTThumbnailTable& table) { table.restore(indexTable, requests); });
}
