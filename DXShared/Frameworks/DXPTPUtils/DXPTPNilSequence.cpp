/*
 * Both overrides do nothing: no request is sent, and events are ignored without logging.
 */
#include "DXPTPNilSequence.h"

DXPTPSequence::Result DXPTPNilSequence::executeWithDevice(platform::PtpTransport*, platform::Error*) {
    return Result();
}

void DXPTPNilSequence::cameraDeviceDidReceivePTPEvent(platform::PtpTransport*, const QByteArray&) {}
