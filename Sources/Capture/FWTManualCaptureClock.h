#pragma once
// A capture clock for tests and benchmarks that moves only when told: advance() walks the
// time forward and fires every timer that falls due on the way, in due order, at its due
// time (as now() then reports). Timer handlers may start and stop timers.
#include "FWTCaptureClock.h"

#include <vector>

class FWTManualCaptureClock : public FWTCaptureClock {
public:
    FWTManualCaptureClock();
    ~FWTManualCaptureClock() override;

    TimePoint now() const override { return m_now; }
    std::unique_ptr<FWTCaptureTimer> startTimer(std::chrono::nanoseconds interval, bool repeats,
                                                std::function<void()> handler) override;

    void advance(std::chrono::nanoseconds step);
    void advanceSeconds(double seconds) { advance(FWTSeconds(seconds)); }
    // Timers that are active now.
    int activeTimerCount() const;

    struct Entry;

private:
    TimePoint m_now;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
