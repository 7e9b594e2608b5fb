/*
 * Keeps pending requests in a hash keyed by reference identifier, each with an invalidation date
 * taken from the injectable clock. A single-shot one-second timer on the main thread calls
 * fireTimer, which removes expired requests, gives each its error and re-arms while any remain.
 * The mutex guards the store, the clock and the timer pointer. It is released before starting or
 * stopping the timer and before calling into requests, because those paths lock it again. m_alive
 * lets queued main-thread work see that the manager is gone.
 */
#include "OCPPendingRequestsManager.h"

#include "Dispatch.h"
#include "OCPPendingCaptureRequest.h"
#include "OcuportError.h"

#include <QTimer>

OCPPendingRequestsManager::OCPPendingRequestsManager()
    : m_clock([] { return QDateTime::currentDateTimeUtc(); }), m_alive(std::make_shared<bool>(true)) {}

OCPPendingRequestsManager::~OCPPendingRequestsManager() {
    *m_alive = false;
    invalidateTimer();
}

void OCPPendingRequestsManager::setClock(Clock clock) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

QDateTime OCPPendingRequestsManager::now() const {
    std::lock_guard lock(m_mutex);
    return m_clock();
}

bool OCPPendingRequestsManager::addRequest(const Request& request, double interval) {
    bool added = false;
    bool needTimer = false;
    {
        std::lock_guard lock(m_mutex);
        if (request && !request->referenceIdentifier().isEmpty() && interval > 0) {
            // Example: an interval of 2.5 gives a date 2500 ms after the clock's current time.
            // Fractions of a millisecond are truncated.
            request->setInvalidationDate(m_clock().addMSecs(qint64(interval * 1000.0)));
            m_requests.insert(request->referenceIdentifier(), request);
            added = true;
        }
        // Computed even when the request was rejected, so any call made while the store is
        // nonempty makes sure the timer runs.
        needTimer = !m_requests.isEmpty();
    }
    // Done outside the lock, because isTimerRunning and startTimer lock the same mutex and a
    // std::mutex cannot be locked twice on one thread.
    if (needTimer && !isTimerRunning()) {
        startTimer();
    }
    return added;
}

OCPPendingRequestsManager::Request
OCPPendingRequestsManager::requestForReferenceIdentifier(const QString& identifier) const {
    std::lock_guard lock(m_mutex);
    return m_requests.value(identifier);
}

bool OCPPendingRequestsManager::removeRequestForReferenceIdentifier(const QString& identifier) {
    std::lock_guard lock(m_mutex);
    return m_requests.remove(identifier) > 0;
}

bool OCPPendingRequestsManager::removeAllRequests() {
    invalidateTimer();
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    return true;
}

bool OCPPendingRequestsManager::hasPendingRequestOfType(const std::type_info& type) const {
    std::lock_guard lock(m_mutex);
    for (const Request& r : m_requests) {
        // typeid of the dereferenced pointer gives the dynamic type, so a subclass does not match.
        // The dynamic_cast in invalidationErrorForRequest, by contrast, does accept subclasses.
        if (typeid(*r) == type) {
            return true;
        }
    }
    return false;
}

platform::Error OCPPendingRequestsManager::invalidationErrorForRequest(const Request& request) {
    if (dynamic_cast<OCPPendingCaptureRequest*>(request.get())) {
        return OcuportError::ocuportErrorWithCode(OcuportErrorCaptureRequestTimedOut);
    }
    return {};
}

bool OCPPendingRequestsManager::isTimerRunning() const {
    std::lock_guard lock(m_mutex);
    return m_timer != nullptr;
}

void OCPPendingRequestsManager::startTimer() {
    // The timer lives on the main thread; from elsewhere the start is handed over there.
    auto alive = std::weak_ptr<bool>(m_alive);
    // The alive flag and the running timer are rechecked on the main thread, since the manager may
    // be gone or another start may have run while this one was queued.
    auto start = [this, alive] {
        auto guard = alive.lock();
        if (!guard || !*guard || isTimerRunning()) {
            return;
        }
        auto timer = std::make_shared<QTimer>();
        // Single-shot, so after each tick fireTimer decides explicitly whether to re-arm.
        timer->setSingleShot(true);
        timer->setInterval(1000);
        QObject::connect(timer.get(), &QTimer::timeout, [this, alive] {
            if (auto g = alive.lock(); g && *g) {
                fireTimer();
            }
        });
        {
            std::lock_guard lock(m_mutex);
            m_timer = timer;
        }
        timer->start();
    };
    // Any earlier timer is dropped first, so a restart begins a fresh one-second wait.
    invalidateTimer();
    if (platform::isMainThread()) {
        start();
    } else {
        // Never wait for the main thread: it may be waiting for the caller's queue.
        platform::dispatchMain(start);
    }
}

void OCPPendingRequestsManager::invalidateTimer() {
    std::shared_ptr<QTimer> timer;
    {
        std::lock_guard lock(m_mutex);
        timer.swap(m_timer);
    }
    if (!timer) {
        return;
    }
    if (platform::isMainThread()) {
        timer->stop();
    } else {
        // Stopped and released where it lives.
        platform::dispatchMain([timer] { timer->stop(); });
    }
}

void OCPPendingRequestsManager::fireTimer() {
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the expiry pass, so isTimerRunning reports false and the re-arm at the
        // end can start a new timer.
        m_timer.reset();
    }
    QList<Request> expired;
    {
        std::lock_guard lock(m_mutex);
        const QDateTime now = m_clock();
        for (const Request& r : std::as_const(m_requests)) {
            // Only strictly earlier dates expire. A request whose date equals now survives until
            // the next tick, up to one second later.
            if (r->invalidationDate() < now) {
                expired.append(r);
            }
        }
        for (const Request& r : expired) {
            m_requests.remove(r->referenceIdentifier());
        }
    }
    // Called outside the lock, so a request's failure handler may use this manager again.
    for (const Request& r : expired) {
        r->invalideWithError(invalidationErrorForRequest(r));
    }
    bool remaining = false;
    {
        std::lock_guard lock(m_mutex);
        remaining = !m_requests.isEmpty();
    }
    if (remaining && !isTimerRunning()) {
        startTimer();
    }
}
