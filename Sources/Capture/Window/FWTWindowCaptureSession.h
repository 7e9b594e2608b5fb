#pragma once
// A capture session as the document window asks for it (insert several frames, capture and
// insert, a still preview): the window's calls go to the session, which the controller keeps
// until the next one is made (a started session keeps itself until it ends).
#include "FWTCaptureParts.h"

#include <memory>

class FWTCaptureSession;

class FWTWindowCaptureSession : public FWTCaptureSessionInterface {
public:
    explicit FWTWindowCaptureSession(std::shared_ptr<FWTCaptureSession> session) : m_session(std::move(session)) {}
    void setCaptureMode(int mode) override;
    void setCaptureType(int type) override;
    void setInsertFrameCount(unsigned count) override;
    void startSession() override;
    FWTCaptureSession* session() const { return m_session.get(); }

private:
    std::shared_ptr<FWTCaptureSession> m_session;
};
