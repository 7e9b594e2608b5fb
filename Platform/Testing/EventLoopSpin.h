#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

// Running the current thread's event loop in tests, without fixed sleeps where a condition
// can be waited for.
namespace platform::testing {

// Runs the event loop until condition() holds (checked every millisecond) or timeout passes;
// returns condition()'s last answer.
inline bool spinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() >= timeout.count()) {
            loop.quit();
        }
    });
    if (condition()) {
        return true;
    }
    poll.start();
    loop.exec();
    return condition();
}

// Runs the event loop for duration.
inline void spinFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets everything already posted to this thread run: one full turn of the event loop.
inline void spinOnce() { spinFor(std::chrono::milliseconds(0)); }

} // namespace platform::testing
