#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The time source for camera waits (request time-outs, answer delays, event waits). The
// running program uses the steady system clock; tests hand in a ManualCameraClock so that a
// 10 s time-out passes in an instant and no test sleeps.
class CameraClock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~CameraClock();

    virtual TimePoint now() const;

    // Waits on `cv` (whose mutex `lock` holds) until `ready` answers true or `deadline` has
    // passed on this clock. Answers `ready()` as seen last, so true means "ready in time".
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                           const std::function<bool()>& ready);

    // The process-wide steady clock.
    static std::shared_ptr<CameraClock> system();
};

// Seconds as a clock duration.
CameraClock::Duration cameraSeconds(double seconds);

} // namespace platform
