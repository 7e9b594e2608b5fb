#pragma once

#include "DispatchQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QThread;

// A queue object that owns one thread with an event loop, for work that must always run on
// the same thread. Its thread is named "<prefix>:<address>:<name>".
class OCPSingleThreadQueue {
public:
    OCPSingleThreadQueue();
    explicit OCPSingleThreadQueue(const QString& name);
    ~OCPSingleThreadQueue();

    // Starts the thread unless it runs.
    void start();
    // Ends the thread after the work already given to it; from its own thread the end
    // comes right after the current work.
    void stop();
    // The running thread; null (and a log line) after stop().
    QThread* thread() const;
    bool threadWantsToTerminate() const;

    // Runs work on the thread (the way work reaches it).
    void perform(std::function<void()> work);
    void performAndWait(const std::function<void()>& work);

    const QString& name() const { return m_name; }

private:
    QString m_name;
    mutable std::mutex m_mutex;
    std::shared_ptr<platform::DispatchQueue> m_queue;
    bool m_exitRunLoop = false;
};
