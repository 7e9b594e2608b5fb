/*
 * Shared steps of the Nikon sequences: a send that reduces a request to OK or not, a ready wait
 * that repeats an operation while the camera answers busy, and an event poll that asks GetEvent
 * until a wanted code shows up. Fetched events of other codes collect in m_eventMap and are served
 * by later polls on the same object, in the order they were fetched.
 */
#include "DXPTPSequenceNikon.h"

#include "DXPTPConsole.h"
#include "DXPTPEventArray.h"
#include "DXPTPResponse.h"

DXPTPSequenceNikon::DXPTPSequenceNikon() { m_eventMap.reserve(10); }

bool DXPTPSequenceNikon::send(const DXPTPRequest& request, platform::PtpTransport* device, platform::Error* error,
                              std::shared_ptr<DXPTPResponse>* responseOut) {
    // A local error lets the result test the transport status even when the caller passes no
    // error; the caller's error is overwritten each time, with null on success.
    platform::Error local;
    auto response = executeRequest(request, device, &local);
    if (responseOut) {
        *responseOut = response;
    }
    if (error) {
        *error = local;
    }
    return local.isNull() && response && response->responseCode() == 0x2001;
}

bool DXPTPSequenceNikon::waitUntilDeviceIsReady(platform::PtpTransport* device, platform::Error* error) {
    return waitUntilDevice(device, kDeviceReady, error);
}

bool DXPTPSequenceNikon::waitUntilDevice(platform::PtpTransport* device, uint16_t operationCode,
                                         platform::Error* error) {
    const auto deadline = clock()->now() + platform::cameraSeconds(kDXPTPSequenceDefaultTimeout);
    platform::Error failure;
    for (;;) {
        platform::Error local;
        auto response = executeRequest(DXPTPRequest::requestWithOperationCode(operationCode), device, &local);
        // No response reads as code 0, which is neither OK nor busy.
        const uint16_t code = response ? response->responseCode() : 0;
        if (code == 0x2001) {
            return true;
        }
        // Busy keeps the wait going even with a transport error; any other answer stops it only
        // when it carries an error, otherwise it is asked again until the deadline.
        if (code != kDeviceBusy && !local.isNull()) {
            failure = local;
            break;
        }
        // The deadline is tested after each request, so at least one request goes out; with
        // kReadyPause of 0.1 s, a camera busy for 1 s is asked about ten times.
        if (clock()->now() > deadline) {
            DXPTPConsoleLog(QStringLiteral("TIMEOUT"));
            failure = DXPTPSequenceErrors::errorFromSequenceTimeout();
            break;
        }
        // A cancellation ends the pause at once; the next request then reports it.
        waitForTimeIntervall(kReadyPause, [] { return false; });
    }
    if (error) {
        DXPTPConsoleLog(QStringLiteral("==> ERROR: %1").arg(failure.localizedDescription()));
        *error = failure;
    }
    return false;
}

std::shared_ptr<DXPTPEvent> DXPTPSequenceNikon::pollDevice(platform::PtpTransport* device, uint16_t eventCode,
                                                           platform::Error* error) {
    return pollDevice(device, eventCode, kDXPTPSequenceDefaultTimeout, error);
}

std::shared_ptr<DXPTPEvent> DXPTPSequenceNikon::pollDevice(platform::PtpTransport* device, uint16_t eventCode,
                                                           double timeout, platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    const auto deadline = clock()->now() + platform::cameraSeconds(timeout);
    for (;;) {
        // A cancelled sequence stops polling at once instead of asking until its deadline.
        if (isCancelled()) {
            platform::setError(error, DXPTPSequenceErrors::errorFromSequenceCancelled());
            return nullptr;
        }
        // Transport errors are not collected here: a failed poll just counts as one that found
        // nothing.
        auto response = executeRequest(DXPTPRequest::requestWithOperationCode(kGetEvent), device, nullptr);
        // A response that arrives after the deadline is dropped unread, together with its events.
        if (clock()->now() > deadline) {
            platform::setError(error, DXPTPSequenceErrors::errorFromSequenceTimeout());
            return nullptr;
        }
        if (response && response->responseCode() == 0x2001) {
            if (auto list = DXPTPDataWrapper::wrapperWithResponse<DXPTPEventArray>(response.get())) {
                m_eventMap.append(list->eventArray());
            }
            // Iterates a copy because the match is removed from m_eventMap inside the loop; the
            // first match in fetch order wins.
            const QList<std::shared_ptr<DXPTPEvent>> snapshot = m_eventMap;
            for (const auto& event : snapshot) {
                if (event->eventCode() == eventCode) {
                    event->setDeviceInfo(deviceInfo());
                    m_eventMap.removeOne(event);
                    return event;
                }
            }
        }
        // A short pause between polls keeps an idle wait from spinning on the camera.
        waitForTimeIntervall(kPollPause, [] { return false; });
    }
}

// The response is ignored and the given error comes back unchanged.
platform::Error DXPTPSequenceNikon::errorFromResponse(const std::shared_ptr<DXPTPResponse>&,
                                                      const platform::Error& error) {
    return error;
}
