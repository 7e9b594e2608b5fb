#pragma once

#include "CameraClock.h"

#include <vector>

namespace platform {

// A clock that moves only when told to. Waiters block on their own condition variable
// without a real time-out; advance() wakes every one of them so each re-checks its deadline
// against the new time. waitForWaiters() lets a test move time only once the thread under
// test has begun to wait, so no test needs to sleep.
class ManualCameraClock : public CameraClock {
public:
    ManualCameraClock();

    TimePoint now() const override;
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& ready) override;

    // Moves the time forward and wakes every waiter.
    void advance(Duration step);
    void advanceSeconds(double seconds) { advance(cameraSeconds(seconds)); }

    // Blocks (in real time, at most `realLimit`) until at least `count` threads wait on this
    // clock. Answers whether they did.
    bool waitForWaiters(int count, std::chrono::milliseconds realLimit = std::chrono::seconds(5)) const;

    int waiterCount() const;

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable* cv;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_waitersChanged;
    TimePoint m_now;
    std::vector<Waiter> m_waiters;
    int m_notifying = 0;
};

} // namespace platform
