#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>

namespace platform {

// The pending delayed performs of one thread (see performAfterDelay in Dispatch.h). One
// instance per thread, made on first use and destroyed with the thread; a single precise timer
// wakes it for the earliest request.
class PerformRequestQueue : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void(const QVariant&)>;

    // The queue of the calling thread.
    static PerformRequestQueue& current();

    void add(QObject* target, const QByteArray& selector, const QVariant& argument, std::chrono::milliseconds delay,
             Handler handler);
    void cancel(const QObject* target);
    void cancel(const QObject* target, const QByteArray& selector, const QVariant& argument);
    int pendingCount(const QObject* target) const;

private:
    PerformRequestQueue() = default;

    struct Request {
        std::uint64_t sequence = 0;
        Clock::time_point due;
        const QObject* key = nullptr; // identity, valid for comparison even after destruction
        QPointer<QObject> target;
        QByteArray selector;
        QVariant argument;
        Handler handler; // empty: invoke the method named selector
        QMetaObject::Connection destroyedConnection;
    };

    void erase(std::list<Request>::iterator it);
    void fireDue();
    void rearm();
    static void invoke(Request& request);

    std::list<Request> m_requests;
    std::uint64_t m_nextSequence = 1;
    QTimer m_timer;
    bool m_timerConfigured = false;
};

} // namespace platform
