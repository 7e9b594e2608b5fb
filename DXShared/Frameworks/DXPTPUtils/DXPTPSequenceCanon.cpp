/*
 * The shared base of Canon sequences: plain PTP events are only logged, and runStep turns one
 * request into pass or fail with the matching error.
 */
#include "DXPTPSequenceCanon.h"

#include "DXPTPConsole.h"
#include "DXPTPDescriptions.h"
#include "DXPTPEvent.h"
#include "DXPTPResponse.h"

void DXPTPSequenceCanon::cameraDeviceDidReceivePTPEvent(platform::PtpTransport*, const QByteArray& eventData) {
    DXPTPConsoleLog(
        QStringLiteral("%1 - %2").arg(QLatin1String("-[DXPTPSequenceCanon cameraDevice:didReceivePTPEvent:]"),
                                      DXPTPDescriptions::dataDescription(eventData)));
    // Bytes that do not parse into an event were already logged above as raw data; only a parsed
    // event gets a second, decoded line.
    auto event = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(eventData);
    if (event) {
        event->setDeviceInfo(deviceInfo());
        DXPTPConsoleLog(event->description());
    }
}

bool DXPTPSequenceCanon::runStep(const DXPTPRequest& request, platform::PtpTransport* device, platform::Error* error,
                                 std::shared_ptr<DXPTPResponse>* responseOut) {
    // A separate engine error leaves the caller's error untouched until stepError chooses between
    // the camera's response code and the engine's own error.
    platform::Error engineError;
    auto response = executeRequest(request, device, &engineError);
    if (responseOut) {
        *responseOut = response;
    }
    if (response && response->responseCode() == 0x2001) {
        return true;
    }
    platform::setError(error, stepError(response, engineError));
    return false;
}
