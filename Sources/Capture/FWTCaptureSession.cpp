/*
 * Carries one capture request through its stages. startSession stamps the start and hands the
 * session to the controller's stack, and the stack calls beginSession. The controller calls
 * markCapturing and markInserting, and endSession finishes the session. Each stage stamps a time
 * from the controller's clock, so a manual clock drives the measured durations in tests. The
 * session holds itself through m_selfHold from start to end, so the stack or the controller may
 * drop their references in the middle of a call.
 */
#include "FWTCaptureSession.h"

#include "FWTCaptureServices.h"
#include "FWTCaptureSessionStack.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceError.h"

#include "DXLog.h"
#include "UserDefaults.h"

FWTCaptureSession::FWTCaptureSession() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Read once per session, so a change to either setting applies to sessions made afterwards.
    m_playsCaptureSound = defaults.boolForKey(FWTPlayCaptureFeedbackSoundKey);
    m_playsTimeLapseSound = defaults.boolForKey(FWTPlayTimeLapseFeedbackSoundKey);
}

FWTCaptureSession::~FWTCaptureSession() = default;

FWTCaptureSource* FWTCaptureSession::captureSource() const { return m_source.data(); }

void FWTCaptureSession::setCaptureSource(FWTCaptureSource* source) { m_source = source; }

std::shared_ptr<FWTCaptureSession> FWTCaptureSession::previewSession() {
    auto session = std::make_shared<FWTCaptureSession>();
    session->setCaptureType(FWTCaptureSessionTypePreview);
    session->setCaptureMode(FWTCaptureModeSingleFrame);
    return session;
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSession::stopAllSessionsSession() {
    auto session = std::make_shared<FWTCaptureSession>();
    session->setCaptureType(FWTCaptureSessionTypeStopAll);
    return session;
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSession::manualSessionForMode(int mode) {
    auto session = std::make_shared<FWTCaptureSession>();
    session->setCaptureType(FWTCaptureSessionTypeManual);
    session->setCaptureMode(mode);
    return session;
}

std::shared_ptr<FWTCaptureSession> FWTCaptureSession::timeLapseSessionForMode(int mode) {
    auto session = std::make_shared<FWTCaptureSession>();
    session->setCaptureType(FWTCaptureSessionTypeTimeLapse);
    session->setCaptureMode(mode);
    return session;
}

FWTCaptureSession::TimePoint FWTCaptureSession::now() const {
    // Without a controller the system clock is used, so the stamps are still steady-clock times.
    return m_controller ? m_controller->clock().now() : FWTCaptureClock::system()->now();
}

void FWTCaptureSession::play(const QString& sound) const {
    if (!sound.isEmpty() && FWTCaptureServices::shared().playSound)
        FWTCaptureServices::shared().playSound(sound);
}

void FWTCaptureSession::startSession() {
    if (!m_controller)
        return;
    // shared_from_this needs the session to be owned by a shared_ptr already, as the factory
    // functions arrange; otherwise it throws std::bad_weak_ptr.
    const std::shared_ptr<FWTCaptureSession> self = shared_from_this();
    // Set before scheduling because the stack may begin, and even end, the session inside
    // scheduleSession. endSession clears this hold.
    m_selfHold = self;
    m_startTime = now();
    m_controller->sessionStack()->scheduleSession(self);
    if (m_captureType == FWTCaptureSessionTypeStopAll)
        m_selfHold.reset(); // not queued, never ended: discarded after the call
}

void FWTCaptureSession::beginSession() {
    m_beginTime = now();
    if (FWTCaptureServices::shared().pauseListening)
        FWTCaptureServices::shared().pauseListening();
}

void FWTCaptureSession::markCapturing() {
    m_captureTime = now();
    play(captureSound());
    // The capture sound plays first. When the session already carries an error, checkSessionError
    // ends it and the begin sound is skipped, which leaves the failure sound to endSession.
    if (!checkSessionError())
        play(beginSound());
}

void FWTCaptureSession::markInserting() { m_insertTime = now(); }

void FWTCaptureSession::endSession() {
    // A second end is ignored, for example an error check after the session has already ended.
    if (m_sessionDone)
        return;
    // Alive until the end of this call, whoever held it.
    const std::shared_ptr<FWTCaptureSession> keep = shared_from_this();
    m_sessionDone = true;
    m_endTime = now();
    play(endSound());
    // Errors of time-lapse shots only go to the log; they never beep or show an alert.
    if (m_captureType != FWTCaptureSessionTypeTimeLapse)
        displayError();
    else if (hasError())
        DXLog("Error: %@", m_captureError.localizedDescription());
    if (FWTCaptureServices::shared().resumeListening)
        FWTCaptureServices::shared().resumeListening();
    if (m_controller)
        m_controller->sessionStack()->sessionDone(this); // may start the next session at once

    // Averages are fed only for ended single-frame sessions without an error that were started.
    // Example: a preview-then-capture session starts at 0 s, inserts at 0.4 s and ends at 1.0 s.
    // It feeds 0.4 s to the preview average and 0.6 s to the capture average.
    if (!hasError() && m_source && m_captureMode == FWTCaptureModeSingleFrame && m_startTime && m_endTime) {
        const auto seconds = [](TimePoint from, TimePoint to) { return FWTToSeconds(to - from); };
        const auto feedPreviewThenCapture = [&] {
            if (m_insertTime) {
                m_source->calculateAveragePreviewTimeWithTime(seconds(*m_startTime, *m_insertTime));
                m_source->calculateAverageCaptureTimeWithTime(seconds(*m_insertTime, *m_endTime));
            }
        };
        switch (m_captureType) {
        case FWTCaptureSessionTypePreview:
            m_source->calculateAveragePreviewTimeWithTime(seconds(*m_startTime, *m_endTime));
            break;
        case FWTCaptureSessionTypePreviewThenCapture:
            feedPreviewThenCapture();
            break;
        case FWTCaptureSessionTypeManual:
            m_source->calculateAverageCaptureTimeWithTime(seconds(*m_startTime, *m_endTime));
            break;
        case FWTCaptureSessionTypeTimeLapse:
            // With live preview on, the whole shot counts as capture time. Otherwise it is split
            // at the insert stamp, as for preview-then-capture.
            if (m_source->livePreviewState() == FWTLivePreviewStateOn)
                m_source->calculateAverageCaptureTimeWithTime(seconds(*m_startTime, *m_endTime));
            else
                feedPreviewThenCapture();
            break;
        default:
            break;
        }
    }
    // Drops the self-hold; the local `keep` still holds the session until the function returns.
    m_selfHold.reset();
}

bool FWTCaptureSession::checkSessionError() {
    // Only a session that has not ended and carries an error is ended, so calling this again
    // afterwards does nothing.
    if (!m_sessionDone && hasError()) {
        endSession();
        return true;
    }
    return false;
}

void FWTCaptureSession::cancelSession() {
    // Only the stack's active session that has not ended can be canceled; queued sessions are left
    // as they are.
    if (m_sessionDone || !m_controller || m_controller->sessionStack()->activeSession().get() != this)
        return;
    m_sessionCanceled = true;
    // With no source only the flag is set, and endSound uses it to stay silent.
    if (!m_source)
        return;
    // A preview in progress ends through capturePreviewDidCancel, which reports an empty error to
    // the delegate.
    if (m_source->isCapturingPreview())
        m_source->capturePreviewDidCancel();
    else
        m_source->captureDidCancel();
}

void FWTCaptureSession::displayError() {
    if (!hasError())
        return;
    FWTCaptureServices& services = FWTCaptureServices::shared();
    // Errors that are not critical only beep; they show no alert.
    if (!FWTCaptureSourceError::isCritical(m_captureError)) {
        if (services.beep)
            services.beep();
        return;
    }
    // Shown window-modally and asynchronously: this session is still the active one, and a
    // nested event loop here would let timers and the window's close run into it.
    if (services.presentError)
        services.presentError(m_captureError, m_controller ? m_controller->window() : nullptr);
}

QString FWTCaptureSession::beginSound() const {
    if (!m_playsCaptureSound || !m_source)
        return {};
    switch (m_captureType) {
    case FWTCaptureSessionTypePreview:
    case FWTCaptureSessionTypePreviewThenCapture:
        // Preview-then-capture plays the preview sounds at its begin. At its end it falls into the
        // default branch of endSound and plays the capture or record sounds of its mode.
        return hasError() ? m_source->capturePreviewFailedSound() : m_source->capturePreviewBeginSound();
    case FWTCaptureSessionTypeTimeLapse:
        // A successful time-lapse shot plays no begin sound. A failure sound plays only when both
        // settings are on.
        return m_playsTimeLapseSound && hasError() ? m_source->timeLapseFailedSound() : QString();
    default:
        if (m_captureMode == FWTCaptureModeSingleFrame)
            return hasError() ? m_source->captureFailedSound() : m_source->captureBeginSound();
        if (m_captureMode == FWTCaptureModeContinuous)
            return hasError() ? m_source->recordFailedSound() : m_source->recordBeginSound();
        // A mode that is neither single-frame nor continuous plays nothing.
        return {};
    }
}

QString FWTCaptureSession::captureSound() const {
    // Time-lapse success has its only sound here, at capture time. It needs both settings on and
    // no error.
    if (m_playsCaptureSound && m_playsTimeLapseSound && m_source && m_captureType == FWTCaptureSessionTypeTimeLapse
        && !hasError())
        return m_source->timeLapseSound();
    return {};
}

QString FWTCaptureSession::endSound() const {
    // A canceled session ends in silence, whatever its type or error.
    if (!m_playsCaptureSound || m_sessionCanceled || !m_source)
        return {};
    switch (m_captureType) {
    case FWTCaptureSessionTypePreview:
        return hasError() ? m_source->capturePreviewFailedSound() : m_source->capturePreviewEndSound();
    case FWTCaptureSessionTypeTimeLapse:
        return m_playsTimeLapseSound && hasError() ? m_source->timeLapseFailedSound() : QString();
    default:
        if (m_captureMode == FWTCaptureModeSingleFrame)
            return hasError() ? m_source->captureFailedSound() : m_source->captureEndSound();
        if (m_captureMode == FWTCaptureModeContinuous)
            return hasError() ? m_source->recordFailedSound() : m_source->recordEndSound();
        return {};
    }
}
