#include "ManualCameraClock.h"

#include <algorithm>

namespace platform {

ManualCameraClock::ManualCameraClock() : m_now(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)) {}

CameraClock::TimePoint ManualCameraClock::now() const {
    std::lock_guard guard(m_mutex);
    return m_now;
}

bool ManualCameraClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                                  const std::function<bool()>& ready) {
    // The caller holds `lock` from each check until cv.wait() releases it, and advance()
    // takes that same mutex before it notifies, so no wake-up falls between check and wait.
    {
        std::lock_guard guard(m_mutex);
        m_waiters.push_back({lock.mutex(), &cv});
    }
    m_waitersChanged.notify_all();
    bool result = false;
    for (;;) {
        if (ready()) {
            result = true;
            break;
        }
        if (now() >= deadline) {
            result = false;
            break;
        }
        cv.wait(lock);
    }
    {
        std::unique_lock guard(m_mutex);
        auto it = std::find_if(m_waiters.begin(), m_waiters.end(),
                               [&](const Waiter& w) { return w.cv == &cv && w.mutex == lock.mutex(); });
        if (it != m_waiters.end()) {
            m_waiters.erase(it);
        }
        if (m_notifying > 0) {
            // advance() may still be about to lock our mutex from its copy of the list; the
            // caller's mutex must outlive that, so wait (without holding it) until it is done.
            lock.unlock();
            m_waitersChanged.wait(guard, [&] { return m_notifying == 0; });
            guard.unlock();
            lock.lock();
        }
    }
    m_waitersChanged.notify_all();
    return result;
}

void ManualCameraClock::advance(Duration step) {
    std::vector<Waiter> waiters;
    {
        std::lock_guard guard(m_mutex);
        m_now += step;
        waiters = m_waiters;
        ++m_notifying;
    }
    for (const Waiter& w : waiters) {
        std::lock_guard waiterGuard(*w.mutex);
        w.cv->notify_all();
    }
    {
        std::lock_guard guard(m_mutex);
        --m_notifying;
    }
    m_waitersChanged.notify_all();
}

bool ManualCameraClock::waitForWaiters(int count, std::chrono::milliseconds realLimit) const {
    std::unique_lock lock(m_mutex);
    return m_waitersChanged.wait_for(lock, realLimit, [&] { return int(m_waiters.size()) >= count; });
}

int ManualCameraClock::waiterCount() const {
    std::lock_guard guard(m_mutex);
    return int(m_waiters.size());
}

} // namespace platform
