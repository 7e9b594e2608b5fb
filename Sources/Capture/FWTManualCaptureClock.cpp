/*
 * Keeps every timer as a shared Entry that both the clock's list and the returned handle point to.
 * Stopping or destroying a handle only marks its entry inactive, and advance() drops the entry
 * later. advance() repeatedly picks the earliest active entry due within the step, moves now to
 * its due time, reschedules or retires it, and then runs its handler.
 */
#include "FWTManualCaptureClock.h"

#include <algorithm>

struct FWTManualCaptureClock::Entry {
    FWTManualCaptureClock* clock = nullptr;
    std::chrono::nanoseconds interval{};
    bool repeats = false;
    std::function<void()> handler;
    TimePoint due;
    bool active = true;
};

namespace {

class ManualTimer : public FWTCaptureTimer {
public:
    explicit ManualTimer(std::shared_ptr<FWTManualCaptureClock::Entry> entry) : m_entry(std::move(entry)) {}
    ~ManualTimer() override { stop(); }
    void stop() override { m_entry->active = false; }
    bool isActive() const override { return m_entry->active; }
    std::chrono::nanoseconds interval() const override { return m_entry->interval; }
    std::chrono::nanoseconds remainingTime() const override {
        return m_entry->active ? m_entry->due - m_entry->clock->now() : std::chrono::nanoseconds(0);
    }

private:
    std::shared_ptr<FWTManualCaptureClock::Entry> m_entry;
};

} // namespace

// Time starts one hour past the steady clock's epoch rather than at the epoch itself.
FWTManualCaptureClock::FWTManualCaptureClock() : m_now(std::chrono::steady_clock::time_point(std::chrono::hours(1))) {}

FWTManualCaptureClock::~FWTManualCaptureClock() = default;

std::unique_ptr<FWTCaptureTimer> FWTManualCaptureClock::startTimer(std::chrono::nanoseconds interval, bool repeats,
                                                                   std::function<void()> handler) {
    auto entry = std::make_shared<Entry>();
    entry->clock = this;
    entry->interval = interval;
    entry->repeats = repeats;
    entry->handler = std::move(handler);
    // The due time counts from the clock's current time, so a 2 s timer started at 10 s first
    // fires at 12 s.
    entry->due = m_now + interval;
    m_entries.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

void FWTManualCaptureClock::advance(std::chrono::nanoseconds step) {
    const TimePoint end = m_now + step;
    for (;;) {
        std::erase_if(m_entries, [](const auto& e) { return !e->active; });
        std::shared_ptr<Entry> next;
        for (const auto& e : m_entries) {
            // When two entries are due at the same time, the one started earlier wins, because
            // only a strictly earlier due time replaces the current pick.
            if (e->due <= end && (!next || e->due < next->due))
                next = e;
        }
        if (!next)
            break;
        m_now = std::max(m_now, next->due);
        // A repeating timer with a zero or negative interval fires once and retires, so advance()
        // cannot loop forever on it. Example: a 2 s repeating timer advanced by 5 s fires at +2
        // and +4, is then due at +6 and waits.
        if (next->repeats && next->interval.count() > 0)
            next->due += next->interval;
        else
            next->active = false;
        auto handler = next->handler; // the handler may stop or replace its own timer
        handler();
    }
    m_now = end;
}

int FWTManualCaptureClock::activeTimerCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->active; }));
}
