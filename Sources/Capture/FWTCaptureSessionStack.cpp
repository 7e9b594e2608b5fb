/*
 * Runs one capture session at a time for a window. scheduleSession appends to m_pendingSessions
 * and starts the session at once when none is active. sessionDone removes the ended session, then
 * starts the next one only when exactly one waits, and drops all of them when more wait. The
 * active session stays in the pending list while it runs, which is why stopAllPendingSessions puts
 * it back after clearing.
 */
#include "FWTCaptureSessionStack.h"

#include "FWTCaptureSession.h"
#include "FWTCaptureSourceController.h"

#include "DXLog.h"

#include <algorithm>
#include <cmath>

FWTCaptureSessionStack::FWTCaptureSessionStack(QObject* parent) : platform::Object(parent) {
    // Only reserves room; the queue has no cap at this size.
    m_pendingSessions.reserve(100);
}

FWTCaptureSessionStack::~FWTCaptureSessionStack() { stopAllPendingSessions(); }

QObject* FWTCaptureSessionStack::activeSessionObject() const { return m_activeSession.get(); }

void FWTCaptureSessionStack::setActiveSession(std::shared_ptr<FWTCaptureSession> session) {
    // The same session again sends no change notifications.
    if (session == m_activeSession)
        return;
    willChange(QStringLiteral("activeSession"));
    m_activeSession = std::move(session);
    didChange(QStringLiteral("activeSession"));
}

namespace {
QString describe(const std::vector<std::shared_ptr<FWTCaptureSession>>& sessions) {
    QStringList parts;
    for (const auto& s : sessions)
        parts << QStringLiteral("<session type %1 mode %2>").arg(s->captureType()).arg(s->captureMode());
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}
} // namespace

void FWTCaptureSessionStack::stopAllPendingSessions() {
    if (m_pendingSessions.empty())
        return;
    DXLog("Pending sessions to delete: %@", describe(m_pendingSessions));
    m_pendingSessions.clear();
    // The running session goes back in, so sessionDone still finds and removes it and the count of
    // waiting sessions stays right.
    if (m_activeSession)
        m_pendingSessions.push_back(m_activeSession);
}

void FWTCaptureSessionStack::scheduleSession(const std::shared_ptr<FWTCaptureSession>& session) {
    if (!session)
        return;
    if (session->captureType() == FWTCaptureSessionTypeStopAll) {
        stopAllPendingSessions();
        return;
    }
    m_pendingSessions.push_back(session);
    if (!m_activeSession)
        startSession(session);
}

void FWTCaptureSessionStack::startSession(const std::shared_ptr<FWTCaptureSession>& next) {
    const std::shared_ptr<FWTCaptureSession> session = next; // the queue may let go of it

    // A session that already carries an error ends itself inside checkSessionError and never
    // becomes active; its call to sessionDone then takes it out of the queue.
    if (!session || m_activeSession || session->checkSessionError())
        return;
    // Begun before it becomes active, so speech is paused and the begin time stamped before the
    // controller starts capturing.
    session->beginSession();
    setActiveSession(session);
    if (FWTCaptureSourceController* controller = session->captureSourceController())
        controller->captureWithSession(session);
}

void FWTCaptureSessionStack::sessionDone(FWTCaptureSession* session) {
    if (!session)
        return;
    if (session != m_activeSession.get()) {
        DXLog("Error closing session %@", QStringLiteral("<session type %1>").arg(session->captureType()));
        // A session whose error ended it before it could become active must not stay in the
        // queue: counted as waiting, it would make the next session's end drop a real one.
        std::erase_if(m_pendingSessions, [session](const auto& s) { return s.get() == session; });
        return;
    }
    setActiveSession(nullptr);
    std::erase_if(m_pendingSessions, [session](const auto& s) { return s.get() == session; });
    // Example: with one running and one waiting, one remains after the removal and starts. With
    // one running and two waiting, two remain and both are dropped.
    if (m_pendingSessions.size() == 1) {
        const std::shared_ptr<FWTCaptureSession> next = m_pendingSessions.front();
        double late = 0;
        // late stays 0 when the session has no start stamp or no controller.
        if (next->startTime() && next->captureSourceController())
            late = std::fabs(FWTToSeconds(next->captureSourceController()->clock().now() - *next->startTime()));
        DXLog("Capturing to fast, trying to catch up. Capture session is %f seconds late.", late);
        startSession(next);
    } else if (m_pendingSessions.size() > 1) {
        stopAllPendingSessions();
    }
}
