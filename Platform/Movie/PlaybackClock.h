#pragma once

#include "MovieTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace moviekit {

// The time base of a playing movie: a movie time that advances at a rate (1.0 forward,
// -1.0 backward, 0 stopped) against a time source, within [0, duration], with loop modes.
// task() is the periodic call that advances the time and draws the frame when it changed.
//
// The time source is injected: by default a monotonic wall clock; an audio output later
// drives the clock from the samples it has played (the seam that keeps picture and sound
// together), and tests step a fake clock by hand.
class PlaybackClock {
public:
    // Nanoseconds of some monotonic time line.
    using TimeSource = std::function<int64_t()>;
    // Called by task() with the new movie time when it changed.
    using Draw = std::function<void(TimeValue)>;
    enum class LoopMode { None, Loop, BackAndForth };

    explicit PlaybackClock(TimeScale scale, TimeSource source = {});

    static int64_t monotonicNanoseconds();
    void setTimeSource(TimeSource source);

    TimeScale timeScale() const { return m_scale; }
    TimeValue duration() const { return m_duration; }
    void setDuration(TimeValue duration);
    LoopMode loopMode() const { return m_loop; }
    void setLoopMode(LoopMode mode) { m_loop = mode; }
    void setDraw(Draw draw) { m_draw = std::move(draw); }

    // The movie time now (computed from the source, without moving anything).
    TimeValue time() const;
    void setTime(TimeValue time);
    double rate() const { return m_rate; }
    // A rate of 0 stops; anything else starts at that rate from the current time.
    void setRate(double rate);
    void start(double rate = 1.0) { setRate(rate); }
    void stop() { setRate(0); }
    bool isRunning() const { return m_rate != 0; }

    // Advances: applies ends and loops, and calls draw when the time differs from the last
    // drawn one. Answers whether the clock is still running.
    bool task();

private:
    TimeValue rawTime(int64_t now) const;
    void rebase(TimeValue time, int64_t now);

    TimeScale m_scale;
    TimeSource m_source;
    TimeValue m_duration = 0;
    LoopMode m_loop = LoopMode::None;
    Draw m_draw;
    double m_rate = 0;
    TimeValue m_anchorTime = 0; // movie time at m_anchorNanos
    int64_t m_anchorNanos = 0;
    TimeValue m_lastDrawn = -1;
};

} // namespace moviekit
