#pragma once

#include "Error.h"
#include "OCPAbstractPendingRequest.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

class QTimer;

// The requests of one device that wait for their answer, by reference identifier. While
// any is pending, a one-second timer on the main thread expires those whose invalidation
// date has passed and tells each of them its error. The store is locked: the main thread
// and the device's processing queue both use it.
class OCPPendingRequestsManager {
public:
    using Request = std::shared_ptr<OCPAbstractPendingRequest>;
    using Clock = std::function<QDateTime()>;

    OCPPendingRequestsManager();
    ~OCPPendingRequestsManager();

    // Stores the request (replacing one with the same identifier) to expire interval seconds
    // from now; false without identifier or for an interval that is not positive.
    bool addRequest(const Request& request, double interval);
    Request requestForReferenceIdentifier(const QString& identifier) const;
    bool removeRequestForReferenceIdentifier(const QString& identifier);
    // Drops every request without telling any.
    bool removeAllRequests();

    // True when a request of exactly class T (not a subclass) is pending.
    template <typename T>
    bool hasPendingRequestOfClass() const {
        return hasPendingRequestOfType(typeid(T));
    }
    bool hasPendingRequestOfType(const std::type_info& type) const;

    // Link error 2 for capture requests, none for others.
    static platform::Error invalidationErrorForRequest(const Request& request);

    // The expiry step the timer runs (main thread); tests call it with their own clock.
    void fireTimer();
    bool isTimerRunning() const;
    void setClock(Clock clock);
    QDateTime now() const;

private:
    void startTimer();
    void invalidateTimer();

    mutable std::mutex m_mutex;
    QHash<QString, Request> m_requests;
    Clock m_clock;
    std::shared_ptr<QTimer> m_timer; // lives on the main thread
    std::shared_ptr<bool> m_alive;
};
