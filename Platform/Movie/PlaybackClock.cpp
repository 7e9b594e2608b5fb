/*
 * Turns a nanosecond time source into movie time by keeping an anchor, a movie time paired with
 * the source reading when it held, and advancing from it at rate times scale. Every change of
 * time, rate or source first re-anchors at the current position, so time already played survives
 * the change. task() applies the loop mode at either end, calls the draw callback when the clamped
 * time changes and answers whether the clock still runs.
 */
#include "PlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace moviekit {

// A non-positive scale falls back to 600 units per second.
PlaybackClock::PlaybackClock(TimeScale scale, TimeSource source) : m_scale(scale > 0 ? scale : 600) {
    setTimeSource(std::move(source));
}

int64_t PlaybackClock::monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PlaybackClock::setTimeSource(TimeSource source) {
    // Reads the position from the old source before replacing it, so switching sources keeps the
    // time; with no source yet the anchor time is used.
    const TimeValue now = m_source ? time() : m_anchorTime;
    m_source = source ? std::move(source) : TimeSource(&PlaybackClock::monotonicNanoseconds);
    rebase(now, m_source());
}

void PlaybackClock::setDuration(TimeValue duration) { m_duration = std::max<TimeValue>(0, duration); }

TimeValue PlaybackClock::rawTime(int64_t now) const {
    const double elapsed = double(now - m_anchorNanos) / 1e9;
    // At rate 1 and scale 600, 2.5 seconds after the anchor gives the anchor plus 1500; floor
    // rounds toward minus infinity for negative rates.
    return m_anchorTime + TimeValue(std::floor(elapsed * m_rate * m_scale));
}

void PlaybackClock::rebase(TimeValue time, int64_t now) {
    m_anchorTime = time;
    m_anchorNanos = now;
}

TimeValue PlaybackClock::time() const { return std::clamp<TimeValue>(rawTime(m_source()), 0, m_duration); }

void PlaybackClock::setTime(TimeValue time) { rebase(std::clamp<TimeValue>(time, 0, m_duration), m_source()); }

void PlaybackClock::setRate(double rate) {
    const int64_t now = m_source();
    // Anchors at the current time before the rate changes, so time elapsed at the old rate is
    // kept.
    rebase(std::clamp<TimeValue>(rawTime(now), 0, m_duration), now);
    m_rate = rate;
}

bool PlaybackClock::task() {
    const int64_t now = m_source();
    TimeValue t = rawTime(now);
    if (m_rate != 0 && m_duration > 0 && (t >= m_duration || t < 0)) {
        switch (m_loop) {
        case LoopMode::None:
            t = std::clamp<TimeValue>(t, 0, m_duration);
            rebase(t, now);
            m_rate = 0;
            break;
        case LoopMode::Loop:
            // Wraps into range from either side: with duration 600, 650 becomes 50 and -10 becomes
            // 590.
            t = ((t % m_duration) + m_duration) % m_duration;
            rebase(t, now);
            break;
        case LoopMode::BackAndForth: {
            // Reflect off the end that was passed and turn round.
            t = t >= m_duration ? std::max<TimeValue>(0, 2 * m_duration - t) : std::min(m_duration, -t);
            rebase(t, now);
            m_rate = -m_rate;
            break;
        }
        }
    }
    t = std::clamp<TimeValue>(t, 0, m_duration);
    if (t != m_lastDrawn) {
        m_lastDrawn = t;
        if (m_draw) {
            m_draw(t);
        }
    }
    return m_rate != 0;
}

} // namespace moviekit
