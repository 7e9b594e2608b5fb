/*
 * Runs a camera conversation one request at a time. executeRequest() hands a request to the
 * transport and blocks the calling thread until didSendPTPCommand() records an answer, the default
 * timeout passes or cancel() is called. One mutex guards the current request, response, answered
 * flag, tokens and cancel flag. Transport callbacks reach the sequence only through a shared
 * CallbackTarget whose pointer the destructor clears, so answers that arrive late are dropped.
 * Each request gets a fresh token, and an answer carrying any other token is ignored. NestedGuard
 * links an inner sequence so that cancelling the outer one reaches it.
 */
#include "DXPTPSequence.h"

#include "DXLog.h"
#include "DXPTPCodeConverter.h"
#include "DXPTPConsole.h"
#include "DXPTPDeviceInfo.h"
#include "DXPTPEvent.h"
#include "DXPTPResponse.h"
#include "PtpTransport.h"

#include <stdexcept>

void DXPTPLockCondition::broadcast() {
    // Notifying under the mutex keeps a waiter that has tested its condition but not yet blocked
    // from missing the wake-up.
    std::lock_guard guard(mutex);
    condition.notify_all();
}

DXPTPSequence::DXPTPSequence()
    : m_clock(platform::CameraClock::system()), m_callbackTarget(std::make_shared<CallbackTarget>()) {
    m_lockCondition.name = QStringLiteral("DXPTPCommand.lockCondition");
    m_callbackTarget->sequence = this;
}

DXPTPSequence::~DXPTPSequence() {
    {
        // The pointer is cleared under the target's own mutex, so a callback either finishes its
        // call before destruction goes on or finds null.
        std::lock_guard guard(m_callbackTarget->mutex);
        m_callbackTarget->sequence = nullptr;
    }
    m_lockCondition.broadcast();
}

// The base has no steps of its own, so running it throws; concrete sequences must override this.
DXPTPSequence::Result DXPTPSequence::executeWithDevice(platform::PtpTransport*, platform::Error*) {
    throw std::logic_error("DXPTPSequence: executeWithDevice must be overridden by a concrete sequence");
}

std::shared_ptr<DXPTPResponse> DXPTPSequence::executeRequest(const DXPTPRequest& request,
                                                             platform::PtpTransport* device, platform::Error* error) {
    // The error is cleared first, so a call that ends with an OK response leaves it null.
    if (error) {
        *error = platform::Error();
    }
    DXPTPRequest sent = request;
    // The copy carries the device info, so descriptions and logs can name its codes.
    sent.setDeviceInfo(m_deviceInfo);
    uint64_t token = 0;
    bool cancelled = false;
    {
        std::lock_guard guard(m_lockCondition.mutex);
        m_request = sent;
        m_response.reset();
        m_answered = false;
        // A new token makes any answer to an earlier, abandoned request fail the token check in
        // didSendPTPCommand().
        token = ++m_lastToken;
        m_pendingToken = token;
        // The cancel flag is only read here; if it is set, nothing is sent and the wait below ends
        // at once.
        cancelled = m_cancelled;
    }

    if (!cancelled && device) {
        // The transport may answer before sendCommand returns; the mark set under the lock
        // keeps such an early answer for the wait below.
        std::weak_ptr<CallbackTarget> target = m_callbackTarget;
        device->sendCommand(sent.commandData(), sent.outData(), [target, token](const platform::PtpAnswer& answer) {
            // The callback holds the target mutex while didSendPTPCommand() takes the sequence
            // mutex, so no code may take these two locks in the opposite order.
            auto strong = target.lock();
            if (!strong) {
                return;
            }
            std::lock_guard guard(strong->mutex);
            if (strong->sequence) {
                strong->sequence->didSendPTPCommand(answer.commandBlock, answer.dataIn, answer.responseBlock,
                                                    answer.error, token);
            }
        });
    } else if (!cancelled) {
        // Without a device, a synthetic error answer with the same token is recorded. The wait
        // then ends at once with no response, and the caller gets the response-code error for code
        // 0.
        didSendPTPCommand(sent.commandData(), QByteArray(), QByteArray(),
                          platform::Error::withDescription(kDXPTPErrorDomain, 0, QStringLiteral("No camera")), token);
    }

    std::unique_lock lock(m_lockCondition.mutex);
    const auto deadline = m_clock->now() + platform::cameraSeconds(kDXPTPSequenceDefaultTimeout);
    const bool answeredInTime =
        m_clock->waitUntil(lock, m_lockCondition.condition, deadline, [&] { return m_answered || m_cancelled; });
    std::shared_ptr<DXPTPResponse> response = m_response;
    // Clearing the pending token makes any answer that arrives after this point be dropped.
    m_pendingToken = 0;
    m_request.reset();
    m_response.reset();

    // A cancel takes priority even if an answer came in time.
    if (m_cancelled) {
        lock.unlock();
        platform::setError(error, DXPTPSequenceErrors::errorFromSequenceCancelled());
        return nullptr;
    }
    if (!answeredInTime) {
        lock.unlock();
        DXLog(QStringLiteral("%s - timeout reached for request %@"),
              "-[DXPTPSequence executeRequest:withDevice:error:]",
              DXPTPCodeConverter::converterForOperationCodes().nameForCode(sent.operationCode(), m_deviceInfo.get()));
        platform::setError(error, DXPTPSequenceErrors::errorFromSequenceTimeout());
        return nullptr;
    }
    lock.unlock();

    // A missing response, from a transport error or an empty response block, counts as code 0.
    // When the code is not OK the response is still returned, with the error set as well.
    const uint16_t code = response ? response->responseCode() : 0;
    if (code != 0x2001) {
        const QString text =
            QStringLiteral("PTP_OC: %1 -> PTP_RC_OK != %2")
                .arg(DXPTPCodeConverter::converterForOperationCodes().nameForCode(sent.operationCode(),
                                                                                  m_deviceInfo.get()),
                     DXPTPCodeConverter::converterForResponseCodes().nameForCode(code, m_deviceInfo.get()));
        platform::setError(error, DXPTPSequenceErrors::errorWithResponseCode(code, text));
    }
    return response;
}

void DXPTPSequence::didSendPTPCommand(const QByteArray& command, const QByteArray& inData, const QByteArray& response,
                                      const platform::Error& error, uint64_t contextInfo) {
    static const char* const name = "-[DXPTPSequence didSendPTPCommand:inData:response:error:contextInfo:]";
    std::lock_guard guard(m_lockCondition.mutex);
    // The answer is dropped if its token is zero or stale, or if the request was already answered.
    if (contextInfo == 0 || contextInfo != m_pendingToken || m_answered) {
        return; // the request this answer belongs to was given up
    }
    const QString requestText = m_request ? m_request->description() : QStringLiteral("(null)");
    // In the two logged cases no response is stored, but m_answered is still set below so the
    // waiter wakes.
    if (!error.isNull()) {
        DXPTPConsoleLog(QStringLiteral("%1 - returned a error: %2 for %3")
                            .arg(QLatin1String(name), error.localizedDescription(), requestText));
    } else if (response.isEmpty()) {
        DXPTPConsoleLog(QStringLiteral("%1 - returned empty inResponse: %2 for %3")
                            .arg(QLatin1String(name), QStringLiteral("<>"), requestText));
    } else {
        // A response with no data phase still answers an empty, not a missing, data phase.
        auto parsed = DXPTPResponse::responseWithResponseData(response, inData.isNull() ? QByteArray("") : inData);
        parsed->setDeviceInfo(m_deviceInfo);
        m_response = parsed;
    }
    Q_UNUSED(command);
    // Setting the flag and notifying under the mutex ends the wait in executeRequest().
    m_answered = true;
    m_lockCondition.condition.notify_all();
}

// Sleeps for up to `seconds` and returns true only when a notification arrives before the
// deadline. Such a notification can come from a broadcast, from an answer or from cancel().
bool DXPTPSequence::waitForTimeIntervall(double seconds) {
    std::unique_lock lock(m_lockCondition.mutex);
    bool woken = false;
    const auto deadline = m_clock->now() + platform::cameraSeconds(seconds);
    // One wait, ended by the first broadcast: the first check lets the wait begin, every
    // later one means a wake-up arrived.
    bool first = true;
    m_clock->waitUntil(lock, m_lockCondition.condition, deadline, [&] {
        if (first) {
            first = false;
            return false;
        }
        woken = true;
        return true;
    });
    // Example: a broadcast after 0.2 s of a 1 s wait gives true, and a wait that reaches the full
    // second gives false.
    return woken && m_clock->now() < deadline;
}

// ready() runs with the sequence mutex held. The result tests ready() once more after the wait,
// and a cancel makes it false even if ready() holds.
bool DXPTPSequence::waitForTimeIntervall(double seconds, const std::function<bool()>& ready) {
    std::unique_lock lock(m_lockCondition.mutex);
    const auto deadline = m_clock->now() + platform::cameraSeconds(seconds);
    m_clock->waitUntil(lock, m_lockCondition.condition, deadline, [&] { return m_cancelled || ready(); });
    return !m_cancelled && ready();
}

// executeRequest() does not clear this flag, so each later call on this sequence returns the
// cancel error without sending. The nested sequence is cancelled under this sequence's mutex, and
// it locks its own, separate mutex.
void DXPTPSequence::cancel() {
    DXPTPSequence* nested = nullptr;
    {
        std::lock_guard guard(m_lockCondition.mutex);
        m_cancelled = true;
        nested = m_nested;
        m_lockCondition.condition.notify_all();
        if (nested) {
            nested->cancel();
        }
    }
}

bool DXPTPSequence::isCancelled() const {
    std::lock_guard guard(m_lockCondition.mutex);
    return m_cancelled;
}

// Holds a value only while executeRequest() is waiting; it is empty at other times.
std::optional<DXPTPRequest> DXPTPSequence::request() const {
    std::lock_guard guard(m_lockCondition.mutex);
    return m_request;
}

std::shared_ptr<DXPTPResponse> DXPTPSequence::response() const {
    std::lock_guard guard(m_lockCondition.mutex);
    return m_response;
}

// The default handling only logs the event; unreadable bytes are logged as "(unreadable event)".
void DXPTPSequence::cameraDeviceDidReceivePTPEvent(platform::PtpTransport*, const QByteArray& eventData) {
    auto event = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(eventData);
    const QString name =
        event ? DXPTPCodeConverter::converterForEventCodes().nameForCode(event->eventCode(), m_deviceInfo.get())
              : QStringLiteral("(unreadable event)");
    DXPTPConsoleLog(QStringLiteral("Retrieve unexpected PTP Event: %1").arg(name));
}

platform::Error DXPTPSequence::stepError(const std::shared_ptr<DXPTPResponse>& response,
                                         const platform::Error& engineError) {
    // With a response, or with no engine error, the error comes from the response code, using 0
    // when there is no response. Only a failure with no response and an engine error passes that
    // engine error through.
    if (response || engineError.isNull()) {
        return DXPTPSequenceErrors::errorWithResponseCode(response ? response->responseCode() : 0);
    }
    return engineError;
}

// The base declines every event.
bool DXPTPSequence::handleEventWithCode(uint16_t, const DXPTPCanonEventObjectDict&) { return false; }

// The inner sequence takes the outer one's device info and clock. If the outer sequence is already
// cancelled, the inner one is cancelled at once. The outer sequence keeps one nested pointer, so a
// second guard replaces the first, and the guard must not outlive the inner sequence.
DXPTPSequence::NestedGuard::NestedGuard(DXPTPSequence& outerSequence, DXPTPSequence& inner) : outer(outerSequence) {
    inner.setDeviceInfo(outer.m_deviceInfo);
    inner.setClock(outer.m_clock);
    std::lock_guard guard(outer.m_lockCondition.mutex);
    outer.m_nested = &inner;
    if (outer.m_cancelled) {
        inner.cancel();
    }
}

DXPTPSequence::NestedGuard::~NestedGuard() {
    // Unregistering under the mutex keeps a concurrent cancel() from reaching an inner sequence
    // that has already finished.
    std::lock_guard guard(outer.m_lockCondition.mutex);
    outer.m_nested = nullptr;
}
