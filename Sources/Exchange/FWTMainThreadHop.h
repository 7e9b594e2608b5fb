#pragma once
// Lets a worker run a function on the main thread and wait for it, without the main thread
// ever waiting for the worker: when the worker's owner goes away it abandons the hop, and a
// worker blocked on a hop returns at once instead (the function then never runs). Both
// exchange workers need this: the importer inserts each picture on the main thread, the GIF
// writer asks the main thread for each frame.
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class FWTMainThreadHop {
public:
    // `context` is the owner on the main thread; the function is skipped once it is gone.
    explicit FWTMainThreadHop(const QObject* context);
    // Runs fn on the main thread and waits; false (fn not run) once abandoned. Never call it
    // on the main thread.
    bool runAndWait(const std::function<void()>& fn);
    // Called on the main thread by the owner before it joins its worker.
    void abandon();

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool abandoned = false;
    };
    const QObject* m_context;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};
