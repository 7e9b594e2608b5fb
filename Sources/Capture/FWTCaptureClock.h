#pragma once
// The time source of capture sessions and the time lapse: the current time and timers that
// tell how long until they fire next. The program uses the steady clock and precise Qt
// timers on the main thread; tests hand in a FWTManualCaptureClock, on which time moves only
// when told and timers fire as it passes them, so nothing waits on wall-clock time.
#include <chrono>
#include <functional>
#include <memory>

class FWTCaptureTimer {
public:
    virtual ~FWTCaptureTimer();
    // After stop() the handler is not called again.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual std::chrono::nanoseconds interval() const = 0;
    // Time until the next firing: negative when it is overdue, zero when stopped.
    virtual std::chrono::nanoseconds remainingTime() const = 0;
};

class FWTCaptureClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~FWTCaptureClock();
    virtual TimePoint now() const = 0;
    // A timer on the main thread that fires `interval` from now, and again every interval
    // while it repeats (the next firing is planned from the last one's due time, so the
    // timer does not drift). Stopped when the returned object goes.
    virtual std::unique_ptr<FWTCaptureTimer> startTimer(std::chrono::nanoseconds interval, bool repeats,
                                                        std::function<void()> handler) = 0;

    // The steady clock with precise main-thread timers.
    static std::shared_ptr<FWTCaptureClock> system();
};

inline std::chrono::nanoseconds FWTSeconds(double seconds) {
    return std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
}

inline double FWTToSeconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}
