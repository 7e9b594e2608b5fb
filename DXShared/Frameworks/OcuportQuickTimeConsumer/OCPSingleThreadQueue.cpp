/*
 * Wraps one platform::DispatchQueue that start() creates and stop() releases, with a mutex
 * guarding the queue pointer and the exit flag. Work reaches the thread through perform (fire and
 * forget) or performAndWait (the caller blocks). Both do nothing once the queue is gone. Calling
 * start() after stop() builds a fresh queue under the same name.
 */
#include "OCPSingleThreadQueue.h"

#include "Dispatch.h"
#include "OCPLog.h"

#include <QObject>
#include <QThread>

namespace {
const QString kPrefix = QStringLiteral("com.draxo.Ocuport");
}

OCPSingleThreadQueue::OCPSingleThreadQueue() : OCPSingleThreadQueue(QStringLiteral("OCPSingleThreadQueue")) {}

OCPSingleThreadQueue::OCPSingleThreadQueue(const QString& name)
    : m_name(QStringLiteral("%1:%2:%3").arg(kPrefix, QString::number(quintptr(this), 16), name)) {
    start();
}

OCPSingleThreadQueue::~OCPSingleThreadQueue() { stop(); }

void OCPSingleThreadQueue::start() {
    std::lock_guard lock(m_mutex);
    if (m_queue) {
        return;
    }
    m_exitRunLoop = false;
    m_queue = std::make_shared<platform::DispatchQueue>(m_name);
    // The first task names the thread, so the name is set before any work given later runs.
    m_queue->async([name = m_name] { QThread::currentThread()->setObjectName(name); });
}

void OCPSingleThreadQueue::stop() {
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        // Returns when the queue was never started or is already stopping, so a second stop() does
        // nothing.
        if (!m_queue || m_exitRunLoop) {
            return;
        }
        m_exitRunLoop = true;
        queue.swap(m_queue);
    }
    if (queue->isCurrent()) {
        // A queue never ends from its own thread: the main thread finishes it.
        platform::dispatchMain([q = std::move(queue)] {});
        return;
    }
    // This happens outside the lock, so work still draining can call perform() or thread() without
    // blocking on m_mutex.
    queue.reset(); // runs what was given to it, then joins the thread
}

QThread* OCPSingleThreadQueue::thread() const {
    std::lock_guard lock(m_mutex);
    if (!m_queue) {
        qCWarning(lcOcuport, "Tried to access %s after it was stopped.", qPrintable(m_name));
        return nullptr;
    }
    return m_queue->context()->thread();
}

bool OCPSingleThreadQueue::threadWantsToTerminate() const {
    std::lock_guard lock(m_mutex);
    return m_exitRunLoop;
}

void OCPSingleThreadQueue::perform(std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    if (m_queue) {
        m_queue->async(std::move(work));
    }
}

void OCPSingleThreadQueue::performAndWait(const std::function<void()>& work) {
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        // The pointer is copied under the lock and used after it, so the work may itself call
        // perform() or stop().
        queue = m_queue;
    }
    if (queue) {
        queue->sync(work);
    }
}
