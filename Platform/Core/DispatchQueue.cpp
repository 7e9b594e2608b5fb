#include "DispatchQueue.h"

#include <QThread>

#include <cstdint>

namespace platform {

DispatchQueue::DispatchQueue(QString label) : m_label(std::move(label)) {
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(m_label);
    m_worker = new QObject;
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

DispatchQueue::~DispatchQueue() {
    // A queue cannot join its own thread; its owner lives elsewhere.
    Q_ASSERT_X(!isCurrent(), "DispatchQueue", "destroyed from one of its own functions");
    // Functions queued so far run; the event loop then ends and the thread is joined. The
    // worker (and anything parented to it) is deleted on the queue's thread as it finishes.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            drain(true);
            m_thread->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
    m_thread.reset();
}

void DispatchQueue::async(std::function<void()> fn) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(fn));
    }
    wake();
}

void DispatchQueue::sync(const std::function<void()>& fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCondition.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCondition.wait(lock, [&] { return done; });
}

int DispatchQueue::cancelPending() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_tasks);
        m_idle.notify_all();
    }
    // The dropped functions (and what they hold) are destroyed outside the lock.
    return int(dropped.size());
}

void DispatchQueue::waitUntilIdle() {
    if (isCurrent()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

bool DispatchQueue::isCurrent() const { return QThread::currentThread() == m_thread.get(); }

void DispatchQueue::wake() {
    {
        std::lock_guard lock(m_mutex);
        if (m_wakePosted) {
            return;
        }
        m_wakePosted = true;
    }
    QMetaObject::invokeMethod(
        m_worker, [this] { drain(false); }, Qt::QueuedConnection);
}

void DispatchQueue::drain(bool all) {
    std::unique_lock lock(m_mutex);
    m_wakePosted = false;
    // One pass runs what was queued when it began, so timers and other events of the queue's
    // thread get their turn under a steady stream of work; the rest goes to the next pass.
    std::size_t budget = all ? SIZE_MAX : m_tasks.size();
    while (!m_tasks.empty() && budget-- > 0) {
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        task();
        task = nullptr; // what the function held is released before the queue looks idle
        lock.lock();
        m_running = false;
    }
    if (!m_tasks.empty()) {
        m_wakePosted = true;
        QMetaObject::invokeMethod(
            m_worker, [this] { drain(false); }, Qt::QueuedConnection);
    }
    m_idle.notify_all();
}

} // namespace platform
