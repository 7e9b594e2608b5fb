#pragma once

#include "CameraClock.h"
#include "DXPTPCanonEventData.h"
#include "DXPTPRequest.h"
#include "DXPTPSequenceErrors.h"
#include "Error.h"

#include <QByteArray>
#include <QVariantMap>

#include <any>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class DXPTPDeviceInfo;
class DXPTPResponse;
namespace platform {
class PtpTransport;
}

// The condition a sequence waits on: one request's answer, a cancellation, or (for vendor
// sequences) a camera event.
struct DXPTPLockCondition {
    QString name;
    std::mutex mutex;
    std::condition_variable condition;
    // Wakes every waiter; takes the mutex so no wake-up falls between a check and a wait.
    void broadcast();
};

// One unit of camera work: one PTP request, or several with decisions between them, run
// synchronously on the calling thread. It ends with one result (empty for none) and an error.
//
// Requests go through the camera's transport, whose answer arrives on another thread; the
// calling thread waits for it, for a cancellation or for the time-out, whichever comes
// first. Every request carries a token, so an answer that arrives after its request was
// given up is dropped and cannot complete a later request.
class DXPTPSequence {
public:
    using Result = std::any;

    DXPTPSequence();
    virtual ~DXPTPSequence();
    DXPTPSequence(const DXPTPSequence&) = delete;
    DXPTPSequence& operator=(const DXPTPSequence&) = delete;

    // A new sequence of class T.
    template <typename T>
    static std::unique_ptr<T> sequence() {
        return std::make_unique<T>();
    }

    // Runs the sequence. The base class has no work of its own and throws std::logic_error;
    // every concrete sequence overrides it.
    virtual Result executeWithDevice(platform::PtpTransport* device, platform::Error* error);

    // Sends one request and waits for its answer (see the class comment). Answers the response,
    // also when its code is not OK (the error then says so); none after a time-out, a
    // cancellation or a lost answer.
    std::shared_ptr<DXPTPResponse> executeRequest(const DXPTPRequest& request, platform::PtpTransport* device,
                                                  platform::Error* error);

    // The transport's answer for the request with token `contextInfo`.
    void didSendPTPCommand(const QByteArray& command, const QByteArray& inData, const QByteArray& response,
                           const platform::Error& error, uint64_t contextInfo);

    // Waits on the lock condition for at most `seconds` of the sequence's clock; answers
    // whether the wait ended (by a wake-up) before the deadline. Like any condition wait it
    // can end early on a spurious wake-up: prefer the form with a condition to check.
    bool waitForTimeIntervall(double seconds);
    // Waits until `ready` (checked under the condition's mutex) holds, the sequence is
    // cancelled or `seconds` have passed; answers whether `ready` held in time.
    bool waitForTimeIntervall(double seconds, const std::function<bool()>& ready);

    // Final: every later request of this sequence fails with error 9004. Any thread.
    void cancel();
    bool isCancelled() const;

    // PTP events of the camera, forwarded by the owner while the sequence runs (any thread).
    virtual void cameraDeviceDidReceivePTPEvent(platform::PtpTransport* device, const QByteArray& eventData);
    // Whether the sequence consumed a Canon event (any thread); the base class does not.
    virtual bool handleEventWithCode(uint16_t code, const DXPTPCanonEventObjectDict& eventObjectDict);

    DXPTPLockCondition& lockCondition() { return m_lockCondition; }
    // The event code a sequence waits for; read by the thread that forwards events.
    uint16_t lockConditionCode() const { return m_lockConditionCode.load(); }
    void setLockConditionCode(uint16_t code) { m_lockConditionCode.store(code); }

    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    void setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) { m_deviceInfo = std::move(deviceInfo); }

    // The request in flight and its answer; both cleared when the request completes.
    std::optional<DXPTPRequest> request() const;
    std::shared_ptr<DXPTPResponse> response() const;

    // The clock of time-outs and waits; the system's steady clock unless a test sets another.
    const std::shared_ptr<platform::CameraClock>& clock() const { return m_clock; }
    void setClock(std::shared_ptr<platform::CameraClock> clock) { m_clock = std::move(clock); }

protected:
    // The error of a failed step: the response code's error when the camera answered, else
    // the engine's own (time-out 9000, cancellation 9004, lost answer 9001), so that a step
    // that never got an answer is not reported as a refusal of the camera.
    static platform::Error stepError(const std::shared_ptr<DXPTPResponse>& response,
                                     const platform::Error& engineError);

    // Runs `nested` as part of this sequence: it gets this sequence's device info and clock,
    // and a cancellation of this sequence reaches it while it runs.
    template <typename Body>
    auto runNested(DXPTPSequence& nested, Body&& body) {
        NestedGuard guard(*this, nested);
        return body();
    }

private:
    struct NestedGuard {
        NestedGuard(DXPTPSequence& outer, DXPTPSequence& inner);
        ~NestedGuard();
        DXPTPSequence& outer;
    };
    // Keeps the answer callback away from a sequence that is gone.
    struct CallbackTarget {
        std::mutex mutex;
        DXPTPSequence* sequence = nullptr;
    };

    mutable DXPTPLockCondition m_lockCondition;
    std::atomic<uint16_t> m_lockConditionCode{0};
    std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
    std::shared_ptr<platform::CameraClock> m_clock;
    std::shared_ptr<CallbackTarget> m_callbackTarget;

    // Guarded by m_lockCondition.mutex.
    std::optional<DXPTPRequest> m_request;
    std::shared_ptr<DXPTPResponse> m_response;
    bool m_cancelled = false;
    bool m_answered = false;
    uint64_t m_pendingToken = 0;
    uint64_t m_lastToken = 0;
    DXPTPSequence* m_nested = nullptr;
};
