#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace platform {

// A serial queue: functions run one at a time, in the order queued, on the queue's own thread.
// The thread runs a Qt event loop, so objects living there (timers, queued connections,
// dispatchAfter with context()) work as on the main thread.
//
// The owner's destructor runs what is still queued, then stops and joins the thread; it must
// not run on the queue's own thread.
// Use from any thread; sync() from the queue's own thread runs the function at once instead of
// waiting for itself.
class DispatchQueue {
public:
    explicit DispatchQueue(QString label);
    ~DispatchQueue();

    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const QString& label() const { return m_label; }

    // Queues fn and returns at once.
    void async(std::function<void()> fn);

    // Queues fn and waits until it has run. The caller must not be something the queue's
    // functions wait on (see the rule in Dispatch.h).
    void sync(const std::function<void()>& fn);

    // Drops every queued function that has not started; returns how many were dropped.
    int cancelPending();

    // Waits until everything queued so far has run. Returns at once on the queue's own thread.
    void waitUntilIdle();

    // True while called from one of this queue's functions.
    bool isCurrent() const;

    // An object living on the queue's thread: the context for dispatchAfter, DispatchTimer and
    // queued connections that should run here.
    QObject* context() const { return m_worker; }

private:
    void drain(bool all);
    void wake();

    QString m_label;
    std::unique_ptr<QThread> m_thread; // deleted after it is joined
    QObject* m_worker = nullptr;       // lives on m_thread, deleted there when it finishes
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_wakePosted = false;
    bool m_running = false;
};

} // namespace platform
