#pragma once
// The session queue of one document window: one session runs at a time; later requests wait
// in arrival order; when the running one ends, a single waiting session starts at once
// (logged as late), but two or more waiting sessions are all dropped. A stop-all session
// drops everything that waits and lets the running one finish. Dropped sessions are never
// begun or ended: no sound, no error. Main thread only.
#include "Object.h"

#include <memory>
#include <vector>

class FWTCaptureSession;

class FWTCaptureSessionStack : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(QObject* activeSession READ activeSessionObject)
public:
    explicit FWTCaptureSessionStack(QObject* parent = nullptr);
    ~FWTCaptureSessionStack() override;

    void stopAllPendingSessions();
    void scheduleSession(const std::shared_ptr<FWTCaptureSession>& session);
    void sessionDone(FWTCaptureSession* session);
    void startSession(const std::shared_ptr<FWTCaptureSession>& session);

    const std::vector<std::shared_ptr<FWTCaptureSession>>& pendingSessions() const { return m_pendingSessions; }
    const std::shared_ptr<FWTCaptureSession>& activeSession() const { return m_activeSession; }
    QObject* activeSessionObject() const;

private:
    void setActiveSession(std::shared_ptr<FWTCaptureSession> session);

    std::vector<std::shared_ptr<FWTCaptureSession>> m_pendingSessions;
    std::shared_ptr<FWTCaptureSession> m_activeSession;
};
