/*
 * Gives camera waits real time: now() reads the steady system clock, waitUntil() is a plain
 * condition-variable wait with a predicate, and system() hands out one shared instance for the
 * whole process.
 */
#include "CameraClock.h"

namespace platform {

CameraClock::~CameraClock() = default;

CameraClock::TimePoint CameraClock::now() const { return std::chrono::steady_clock::now(); }

bool CameraClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                            const std::function<bool()>& ready) {
    return cv.wait_until(lock, deadline, ready);
}

std::shared_ptr<CameraClock> CameraClock::system() {
    static const std::shared_ptr<CameraClock> clock = std::make_shared<CameraClock>();
    return clock;
}

CameraClock::Duration cameraSeconds(double seconds) {
    return std::chrono::duration_cast<CameraClock::Duration>(std::chrono::duration<double>(seconds));
}

} // namespace platform
