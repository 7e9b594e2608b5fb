// The running half of the capture-source controller: how a capture request becomes a
// session, how the session the stack starts is run, and how the picture or recording the
// source hands back enters the movie before the session ends.
#include "FWTCaptureSourceController.h"

#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSessionStack.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceError.h"
#include "FWTCaptureSourceHost.h"
#include "FWTCaptureTrack.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTTimelapseController.h"

#include "DXLog.h"
#include "FrameRenderer.h"
#include "LocalizedString.h"
#include "Movie.h"
#include "MovieImporter.h"
#include "ResultCode.h"
#include "UserDefaults.h"

#include <QDir>
#include <QStorageInfo>
#include <QTimer>

#include <cmath>

namespace {

// Uses the English text both as the key and as the default value of the look-up in the "FWTSource"
// table.
QString sourceText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTSource"), key, key);
}

// Every insertion failure gets this same description, so only the code tells them apart:
// insertFrame's result or 1013.
platform::Error insertionError(int code) {
    return platform::Error::withDescription(FWTCaptureSourceErrorDomain, code,
                                            sourceText("Inserting image into movie failed."));
}

} // namespace

// --- requests ------------------------------------------------------------------------------

void FWTCaptureSourceController::captureButtonPressed(QObject* sender) {
    // Without a host there is no time-lapse controller to ask, so the press goes on to the
    // running-session and manual-capture paths.
    FWTTimelapseController* timelapse = m_host ? m_host->timelapseController() : nullptr;
    // With time lapse enabled, the button starts or stops the time-lapse series instead of taking
    // a frame, and no session is made here.
    if (timelapse && timelapse->timeLapseEnabled()) {
        timelapse->startStopTimeLapse(sender);
        return;
    }
    // runningSession() ends a cancelled session and returns null, so a cancelled continuous
    // recording counts as none and the press starts a new capture.
    FWTCaptureSession* running = runningSession();
    // A second press during a continuous recording stops it, but does not end the session here;
    // recordingToURL ends it when the recording's end is reported.
    if (running && running->captureMode() == FWTCaptureModeContinuous) {
        platform::Error error;
        if (FWTCaptureSource* source = running->captureSource()) {
            // An error is shown only when stopping failed, the source filled an error in and the
            // shared presentError hook is set; any other failure stays silent.
            if (!source->stopRecordingForObject(this, &error) && !error.isNull()
                && FWTCaptureServices::shared().presentError)
                FWTCaptureServices::shared().presentError(error, window());
        }
        return;
    }
    // A null session, because nothing is selected or the source cannot capture, makes the press do
    // nothing.
    if (auto session = createManualSessionWithCurrentSettings())
        session->startSession();
}

// Does nothing while the selected source shows a live preview, because the factory then returns
// null.
void FWTCaptureSourceController::capturePreviewButtonPressed(QObject*) {
    if (auto session = createPreviewSessionWithCurrentSettings())
        session->startSession();
}

// Unlike the manual button, no canCapture check is made here; captureWithSession checks
// authorisation instead.
void FWTCaptureSourceController::captureRemotelyTriggered(QObject*) {
    if (auto session = createRemotelyTriggeredManualSessionWithCurrentSettings())
        session->startSession();
}

// --- session factories ---------------------------------------------------------------------

std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::newSession(int type, int mode) {
    // Every factory goes through here, so each session records this controller and the source
    // selected when it was made, which may be null.
    auto session = std::make_shared<FWTCaptureSession>();
    session->setCaptureType(type);
    session->setCaptureMode(mode);
    session->setCaptureSourceController(this);
    session->setCaptureSource(m_selectedSource);
    return session;
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::createPreviewSessionWithCurrentSettings() {
    // A source with live preview on has no still preview to take, so no session is made;
    // captureWithSession also refuses with 1003 if the source went live afterwards.
    if (m_selectedSource && m_selectedSource->livePreviewState() == FWTLivePreviewStateOn)
        return nullptr;
    return newSession(FWTCaptureSessionTypePreview, FWTCaptureModeSingleFrame);
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::createStopPendingSessionsSessionWithCurrentSettings() {
    return newSession(FWTCaptureSessionTypeStopAll, FWTCaptureModeSingleFrame);
}

// createManualSession skips these checks, so a caller that uses it directly gets a session even
// without a capable source.
std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::createManualSessionWithCurrentSettings() {
    if (!m_selectedSource || !m_selectedSource->canCapture())
        return nullptr;
    return createManualSession();
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::createManualSession() {
    // A session starts as single frame; live recording mode makes it continuous, with the cap
    // copied from maxRecordingTime now, so a later change does not affect it.
    auto session = newSession(FWTCaptureSessionTypeManual, FWTCaptureModeSingleFrame);
    if (m_isLiveRecordingMode) {
        session->setCaptureMode(FWTCaptureModeContinuous);
        session->setMaxContinuousRecordingTime(m_maxRecordingTime);
    }
    return session;
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSourceController::createTimeLapseSessionWithCurrentSettings() {
    // Same mode rule as a manual session; captureWithSession also requires canTimeLapseCapture
    // before running either mode.
    auto session = newSession(FWTCaptureSessionTypeTimeLapse, FWTCaptureModeSingleFrame);
    if (m_isLiveRecordingMode) {
        session->setCaptureMode(FWTCaptureModeContinuous);
        session->setMaxContinuousRecordingTime(m_maxRecordingTime);
    }
    return session;
}

std::shared_ptr<FWTCaptureSession>
FWTCaptureSourceController::createRemotelyTriggeredManualSessionWithCurrentSettings() {
    // Always single frame; a remote session in any other mode is refused as an unknown mode in
    // captureWithSession.
    return newSession(FWTCaptureSessionTypeRemote, FWTCaptureModeSingleFrame);
}

// --- running -------------------------------------------------------------------------------

FWTCaptureSession* FWTCaptureSourceController::runningSession() {
    // Only the stack's active session counts, and a cancelled one is ended on the spot, which is
    // why this look-up is not const.
    FWTCaptureSession* session = m_sessionStack ? m_sessionStack->activeSession().get() : nullptr;
    if (session && session->isSessionCanceled()) {
        session->endSession();
        return nullptr;
    }
    return session;
}

QObject* FWTCaptureSourceController::runningSessionObject() const {
    // Returns the active session even when cancelled, without ending it, so
    // isCaptureSessionRunning reports a cancelled but not yet ended session as running.
    return m_sessionStack ? m_sessionStack->activeSession().get() : nullptr;
}

bool FWTCaptureSourceController::isCaptureSessionRunning() const { return runningSessionObject() != nullptr; }

// These three read the selected source, not the running session's source, and the two need not be
// the same.
bool FWTCaptureSourceController::isCapturing() const { return m_selectedSource && m_selectedSource->isCapturing(); }

bool FWTCaptureSourceController::isCapturingPreview() const {
    return m_selectedSource && m_selectedSource->isCapturingPreview();
}

bool FWTCaptureSourceController::isLiveRecording() const {
    return m_selectedSource && m_selectedSource->isLiveRecording();
}

bool FWTCaptureSourceController::captureWithSession(const std::shared_ptr<FWTCaptureSession>& running) {
    // Held here: the session may end (and let go of itself) before this returns.
    const std::shared_ptr<FWTCaptureSession> session = running;
    if (!session)
        return false;
    // A session made before anything was selected takes the current selection here; if that is
    // still null, preview and capture fail in askRunningSource with a null error.
    if (!session->captureSource())
        session->setCaptureSource(m_selectedSource);
    FWTCaptureSource* source = session->captureSource();
    platform::Error error;
    bool ok = false;

    // Without a host, the free space is taken as 2147483647, so only a larger configured minimum
    // stops the capture.
    const qint64 freeSpace = m_host ? m_host->freeDiskSpace() : 2147483647;
    const qint64 minimum =
        platform::UserDefaults::standardUserDefaults().integerForKey(FWTDiskSpaceRemainingForCapturingKey);
    // Used by manual and time-lapse continuous sessions: a source that cannot live record is
    // refused with 1005 before it is asked.
    const auto continuous = [&] {
        if (!source || !source->canLiveRecording()) {
            error = FWTCaptureSourceError::captureErrorWithCode(1005);
            DXLog("Selected source can't do continuous recording.");
            return false;
        }
        return recordWithError(&error);
    };
    const auto unknownMode = [&] {
        error = FWTCaptureSourceError::captureErrorWithCode(1000);
        DXLog("Unknown capture mode. %d", session->captureMode());
        return false;
    };
    // Chooses between a still preview and a capture of the live frame; a null source counts as not
    // live.
    const bool live = source && source->livePreviewState() == FWTLivePreviewStateOn;

    // The disk check comes before the type switch, so no session of any type reaches the source
    // when space is short. For example, a minimum of 500 with 499 free ends the session with code
    // 28.
    if (freeSpace < minimum) {
        // Names the volume that was checked: the one of the document's file.
        const QString folder = m_host ? m_host->documentFolder() : QString();
        // Uses the root path when the folder is unknown. If the volume has no display name, the
        // folder path is shown instead, and that path is empty when there is no host.
        QString volume = QStorageInfo(folder.isEmpty() ? QDir::rootPath() : folder).displayName();
        if (volume.isEmpty())
            volume = folder;
        // The translated text carries a literal %@ placeholder, which is replaced by hand rather
        // than with QString::arg.
        error = platform::Error::withDescription(
            FWTCaptureSourceErrorDomain, 28,
            QString(sourceText("The volume %@ does not have enough free space available."))
                .replace(QStringLiteral("%@"), volume));
        DXLog("Disk space to low! currentRemaing: %lld minRemaining: %ld", (long long)freeSpace, (long)minimum);
    } else {
        switch (session->captureType()) {
        case FWTCaptureSessionTypePreview:
            // A preview session on a live source is refused rather than run.
            if (live) {
                error = FWTCaptureSourceError::captureErrorWithCode(1003);
                DXLog("Selected source has live preview.");
            } else {
                ok = capturePreviewWithError(&error);
            }
            break;
        case FWTCaptureSessionTypePreviewThenCapture:
            // A live source has no still preview to take: its current frame is the capture,
            // as for a time-lapse shot (a refusal here would only beep on every live source).
            ok = live ? captureWithError(&error) : capturePreviewWithError(&error);
            break;
        case FWTCaptureSessionTypeManual:
            // Single frame asks the source for one capture, and continuous goes through the
            // live-recording check above.
            if (session->captureMode() == FWTCaptureModeSingleFrame)
                ok = captureWithError(&error);
            else if (session->captureMode() == FWTCaptureModeContinuous)
                ok = continuous();
            else
                ok = unknownMode();
            break;
        case FWTCaptureSessionTypeTimeLapse:
            // Checked before the mode, so a source without time lapse fails with 1006 in either
            // mode.
            if (!source || !source->canTimeLapseCapture()) {
                error = FWTCaptureSourceError::captureErrorWithCode(1006);
                DXLog("Selected source cannot do time lapse.");
            } else if (session->captureMode() == FWTCaptureModeContinuous) {
                ok = continuous();
            } else if (session->captureMode() == FWTCaptureModeSingleFrame) {
                // A live source's current frame is captured. Otherwise a still preview is taken,
                // and capturePreviewDidEndWithError turns its end into a capture end.
                ok = live ? captureWithError(&error) : capturePreviewWithError(&error);
            } else {
                ok = unknownMode();
            }
            break;
        case FWTCaptureSessionTypeRemote:
            // The mode is checked before authorisation, so a wrong mode reports 1000 even for an
            // unauthorised device.
            if (session->captureMode() != FWTCaptureModeSingleFrame) {
                ok = unknownMode();
            } else if (!source || !source->isCaptureDeviceAuthorized()) {
                // A picture pushed by a device that is not authorised is not taken in.
                error = FWTCaptureSourceError::captureErrorWithCode(1004);
                DXLog("Remote capture from a device that is not authorized.");
            } else {
                ok = captureWithError(&error);
            }
            break;
        default:
            error = FWTCaptureSourceError::captureErrorWithCode(1000);
            DXLog("Unknown capture type. %d", session->captureType());
            break;
        }
    }
    // Stored in every case, overwriting what askRunningSource stored. A failed session ends here
    // at once, while a successful one stays active until a source's end report ends it.
    session->setCaptureError(error);
    if (!ok)
        session->endSession();
    return ok;
}

bool FWTCaptureSourceController::askRunningSource(platform::Error* error, bool prepare,
                                                  const std::function<bool(FWTCaptureSource&, platform::Error*)>& ask) {
    // Without a session or its source, this returns false, leaves the caller's error untouched and
    // marks nothing.
    FWTCaptureSession* session = runningSession();
    FWTCaptureSource* source = session ? session->captureSource() : nullptr;
    if (!source)
        return false;
    // Preparation is undone when the ask fails. On success it stays until captureDidEndWithError
    // or recordingToURL unprepares the source.
    if (prepare)
        source->prepareForCaptureSession();
    platform::Error local;
    const bool ok = ask(*source, &local);
    if (!ok && prepare)
        source->unprepareForCaptureSession();
    // The session is marked capturing even on failure; captureWithSession ends such a session
    // right after.
    session->setCaptureError(local);
    if (error)
        *error = local;
    session->markCapturing();
    return ok;
}

bool FWTCaptureSourceController::capturePreviewWithError(platform::Error* error) {
    // Previews are never prepared, and capturePreviewDidEndWithError never unprepares.
    return askRunningSource(error, false, [this](FWTCaptureSource& source, platform::Error* e) {
        return source.capturePreviewForObject(this, e);
    });
}

bool FWTCaptureSourceController::captureWithError(platform::Error* error) {
    FWTCaptureSession* session = runningSession();
    // A remote session asks nothing of the source. A zero-delay timer reports the end on a later
    // event-loop turn, so captureWithSession returns true first and the session is still active
    // when captureDidEndWithError inserts the frame. The timer is tied to this controller and does
    // not fire after it is gone.
    if (session && session->captureSource() && session->captureType() == FWTCaptureSessionTypeRemote) {
        // The remote source already holds the picture: it is inserted on the next turn.
        session->setCaptureError(error ? *error : platform::Error());
        QTimer::singleShot(0, this, [this] { captureDidEndWithError(platform::Error()); });
        return true;
    }
    return askRunningSource(
        error, true, [this](FWTCaptureSource& source, platform::Error* e) { return source.captureForObject(this, e); });
}

bool FWTCaptureSourceController::recordWithError(platform::Error* error) {
    FWTCaptureSession* session = runningSession();
    // Only a source that can live record is prepared. Otherwise the ask returns false, while
    // askRunningSource still stores the empty error and marks the session.
    const bool canRecord = session && session->captureSource() && session->captureSource()->canLiveRecording();
    // The cap comes from the session, fixed when it was made, not from the controller's current
    // maxRecordingTime.
    const double limit = session ? session->maxContinuousRecordingTime() : 0;
    return askRunningSource(error, canRecord, [this, canRecord, limit](FWTCaptureSource& source, platform::Error* e) {
        return canRecord && source.recordForObject(this, limit, e);
    });
}

bool FWTCaptureSourceController::stopRecordingWithError(platform::Error* error) {
    platform::Error local;
    bool ok = false;
    // Only the selected source is asked, and only while it live records; otherwise this returns
    // false with a null error, which the running session still receives.
    if (isLiveRecording() && m_selectedSource->canLiveRecording())
        ok = m_selectedSource->stopRecordingForObject(this, &local);
    if (FWTCaptureSession* session = runningSession())
        session->setCaptureError(local);
    if (error)
        *error = local;
    return ok;
}

// --- ends reported by the sources ----------------------------------------------------------

void FWTCaptureSourceController::capturePreviewDidEndWithError(const platform::Error& error) {
    FWTCaptureSession* session = runningSession();
    if (!session)
        return;
    // For these types the still preview is the captured frame.
    if (session->captureType() == FWTCaptureSessionTypePreviewThenCapture
        || session->captureType() == FWTCaptureSessionTypeTimeLapse) {
        captureDidEndWithError(error);
        return;
    }
    // Preview-only sessions end here with the source's error, and nothing is inserted.
    session->setCaptureError(error);
    session->endSession();
}

void FWTCaptureSourceController::captureDidEndWithError(const platform::Error& error) {
    FWTCaptureSession* running = runningSession();
    // This comes before the session check, so even a late report undoes the preparation of the
    // selected source.
    if (m_selectedSource)
        m_selectedSource->unprepareForCaptureSession();
    if (!running)
        return; // a late second report, after the session ended
    // The shared pointer keeps the session alive through endSession, which may drop the stack's
    // reference.
    const std::shared_ptr<FWTCaptureSession> session = running->shared_from_this();
    FWTCaptureSource* source = session->captureSource();
    session->setCaptureError(error);
    // Marked inserting even when the report carries an error; a failed capture, or a session
    // without a source, ends with that error and inserts nothing.
    session->markInserting();
    if (!error.isNull() || !source) {
        session->endSession();
        return;
    }
    // Insertion replaces the capture error with its own result, so a successful insertion leaves a
    // null error before the session ends.
    insertCapturedFrame(*session, *source);
    session->endSession();
}

void FWTCaptureSourceController::insertCapturedFrame(FWTCaptureSession& session, FWTCaptureSource& source) {
    FWTMovie* movie = this->movie();
    const double ratio = source.devicePixelAspectRatio();
    // Negative counts are clamped to 0 before the cast to unsigned, so -2 becomes 0 instead of
    // wrapping to a huge count.
    const unsigned count = unsigned(std::max(session.insertFrameCount(), 0));
    int result = 0;
    switch (source.captureDataType()) {
    case FWTCaptureDataTypeImage: {
        const imaging::Image frame = source.capturedFrame();
        if (frame.isNull() || !movie)
            result = 1013;
        else
            result = movie->insertFrame(frame, ratio, count, true);
        break;
    }
    case FWTCaptureDataTypeImageFiles:
        // Each file is loaded, set as the unprocessed frame and read back as capturedFrame. The
        // loop stops at the first failure and keeps the earlier files inserted; an empty list
        // leaves result 0.
        for (const QString& path : source.imageFiles()) {
            const QImage picture(path);
            source.setUnprocessedCaptureFrame(imaging::Image::fromQImage(picture));
            const imaging::Image frame = source.capturedFrame();
            result = (frame.isNull() || !movie) ? 1013 : movie->insertFrame(frame, ratio, count, true);
            if (result != 0)
                break;
        }
        break;
    // Other data types insert nothing and count as success.
    default:
        break;
    }
    session.setCaptureError(result == 0 ? platform::Error() : insertionError(result));
}

void FWTCaptureSourceController::recordingToURL(const QUrl& url, const platform::Error& error) {
    // Live previews stay paused through the insertion and resume on every path before the session
    // ends.
    setAllLivePreviewsToPaused(true);
    FWTCaptureSession* running = runningSession();
    if (!running) {
        setAllLivePreviewsToPaused(false);
        return;
    }
    const std::shared_ptr<FWTCaptureSession> session = running->shared_from_this();
    FWTCaptureSource* source = session->captureSource();
    // A recording from a source that is no longer selected is not inserted. If it has no error of
    // its own, it is reported with 8010.
    if (!source || source != m_selectedSource) {
        session->setCaptureError(error.isNull() ? FWTCaptureSourceError::captureErrorWithCode(8010) : error);
    } else {
        session->setCaptureError(error);
        session->markInserting();
        // This undoes the preparation that recordWithError made before the recording.
        source->unprepareForCaptureSession();
        if (error.isNull())
            insertRecording(*session, *source, url);
    }
    setAllLivePreviewsToPaused(false);
    session->endSession();
}

void FWTCaptureSourceController::insertRecording(FWTCaptureSession& session, FWTCaptureSource& source,
                                                 const QUrl& url) {
    moviekit::ResultCode openError = moviekit::Result::NoError;
    QString message;
    std::unique_ptr<moviekit::Movie> recording =
        moviekit::MovieImporter::importFile(url.toLocalFile(), &openError, &message);
    if (!recording) {
        // A recording that cannot be read is a failed recording, not a silent success.
        platform::Error underlying = moviekit::errorForResult(openError);
        if (!message.isEmpty())
            underlying.setUserInfoValue(platform::LocalizedDescriptionKey, message);
        session.setCaptureError(FWTCaptureSourceError::captureErrorWithCode(8010, underlying));
        return;
    }
    FWTMovie* movie = this->movie();
    FWTCaptureTrack* track = movie ? movie->theCaptureTrack() : nullptr;
    if (!movie || !track) {
        session.setCaptureError(insertionError(1013));
        return;
    }
    // Track notifications are off during the frame-by-frame insertion, then one edited
    // notification follows. The early returns above come before this line, so they have nothing to
    // restore.
    track->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
    // Frames are sampled at the movie's frame rate over the recording's duration D in time-scale
    // units S. For example, rate 10, S 600 and D 1800 give 30 frames at times 0, 60, …, 1740; the
    // test leaves out 1800, and the +1e-6 keeps 0.1·600 from truncating to 59.
    const double rate = double(movie->movieFrameRate());
    const double D = double(recording->duration());
    const double S = double(recording->timeScale());
    moviekit::FrameRenderer renderer;
    platform::Error failure;
    // A zero or negative movie rate inserts nothing and leaves the session's error as it was.
    for (int i = 0; rate > 0; ++i) {
        const double t = i / rate;
        if (!(D - 1e-6 >= t * S))
            break;
        moviekit::ResultCode renderError = moviekit::Result::NoError;
        const auto time = moviekit::TimeValue(std::trunc((t + 1e-6) * S));
        imaging::Bitmap bitmap =
            renderer.renderMovie(*recording, time, QSize(), imaging::PixelLayout::ARGB, &renderError);
        // A frame that cannot be rendered stops the loop, and the frames inserted so far stay in
        // the movie.
        if (bitmap.isNull()) {
            failure = FWTEditingErrors::editingErrorWithCode(1008);
            break;
        }
        source.setUnprocessedCaptureFrame(imaging::Image::fromBitmap(std::move(bitmap)));
        // Each rendered frame passes through the source like a captured one and is inserted once.
        const int result = movie->insertFrame(source.capturedFrame(), source.devicePixelAspectRatio(), 1, true);
        if (result != 0) {
            failure = FWTEditingErrors::editingErrorWithCode(result);
            break;
        }
    }
    // On success, the null error stored by recordingToURL stays.
    if (!failure.isNull())
        session.setCaptureError(failure);
    track->setSendingNotificationAndUpdateShadowTracksEnabeld(true);
    track->sendTrackEditedNotification();
}
