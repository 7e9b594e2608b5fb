#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace platform {

class DispatchQueue;

// A timer that calls its handler on the main thread or on a serial queue, repeating or once.
//
// Leeway is how late a tick may come: none (or under 5% of the interval) gives a precise
// timer, more lets the system batch wake-ups. start() and stop() may be called from any
// thread; after stop() returns no new tick begins, though one already running on a queue's
// thread finishes (call the queue's sync() afterwards to wait for it).
//
// The timer must not outlive the queue it runs on.
class DispatchTimer {
public:
    enum class Repeat { Repeating, Once };

    // On the main thread.
    DispatchTimer(std::chrono::milliseconds interval, std::chrono::milliseconds leeway, std::function<void()> handler,
                  Repeat repeat = Repeat::Repeating);
    // On queue's thread.
    DispatchTimer(DispatchQueue& queue, std::chrono::milliseconds interval, std::chrono::milliseconds leeway,
                  std::function<void()> handler, Repeat repeat = Repeat::Repeating);
    ~DispatchTimer();

    DispatchTimer(const DispatchTimer&) = delete;
    DispatchTimer& operator=(const DispatchTimer&) = delete;

    // Starts (or restarts) the timer: the first tick comes one interval from now.
    void start();
    void stop();
    bool isActive() const;

    // Takes effect at the next start().
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const;

    // Time until the next tick; zero when stopped or overdue.
    std::chrono::milliseconds remainingTime() const;

private:
    struct State;
    DispatchTimer(QObject* context, std::chrono::milliseconds interval, std::chrono::milliseconds leeway,
                  std::function<void()> handler, Repeat repeat);
    void runOnTimerThread(std::function<void()> fn);

    std::shared_ptr<State> m_state;
    // Lives on the context's thread; handed to that thread's event loop when it still runs.
    std::unique_ptr<QTimer> m_timer;
};

} // namespace platform
