/*
 * Adapter that forwards the window's session calls to the shared FWTCaptureSession it holds.
 */
#include "FWTWindowCaptureSession.h"

#include "FWTCaptureSession.h"

#include <climits>

void FWTWindowCaptureSession::setCaptureMode(int mode) { m_session->setCaptureMode(mode); }

void FWTWindowCaptureSession::setCaptureType(int type) { m_session->setCaptureType(type); }

void FWTWindowCaptureSession::setInsertFrameCount(unsigned count) {
    // The count is clamped before narrowing, so 4294967295 becomes INT_MAX rather than a negative
    // int.
    m_session->setInsertFrameCount(int(std::min<unsigned>(count, INT_MAX)));
}

void FWTWindowCaptureSession::startSession() { m_session->startSession(); }
