/*
 * Runs a paced loop on a thread of its own. run() makes the grabber through the factory on that
 * thread and records under the mutex why none could be made. It then calls the tick once per
 * period until stop() sets the flag under the same mutex and wakes the wait. The refresh rate and
 * tick count are atomics, so other threads may read or change them while the loop runs.
 */
#include "ScreenCaptureLink.h"

namespace platform::capture {

ScreenCaptureLink::ScreenCaptureLink(ScreenGrabber::Factory factory) : m_factory(std::move(factory)) {}

ScreenCaptureLink::~ScreenCaptureLink() { stop(); }

void ScreenCaptureLink::start(double refreshRate, Tick tick) {
    if (m_thread.joinable())
        return;
    setRefreshRate(refreshRate);
    m_tick = std::move(tick);
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void ScreenCaptureLink::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_tick = nullptr;
}

bool ScreenCaptureLink::isRunning() const { return m_thread.joinable(); }

// Zero or negative rates fall back to 60, so the period 1 / rate below is always finite and
// positive.
void ScreenCaptureLink::setRefreshRate(double refreshRate) { m_refreshRate = refreshRate > 0 ? refreshRate : 60; }

QString ScreenCaptureLink::grabberError() const {
    std::lock_guard lock(m_mutex);
    return m_grabberError;
}

void ScreenCaptureLink::run() {
    QString error;
    std::unique_ptr<ScreenGrabber> grabber = m_factory ? m_factory(&error) : nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_grabberError = grabber ? QString() : error;
    }
    // The deadline advances by whole periods from this start rather than from each tick's end, so
    // the tick's own duration does not stretch the pace; at 60 Hz each step adds about 16.7 ms.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
        }
        if (m_tick)
            m_tick(grabber.get());
        ++m_ticks;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / m_refreshRate.load()));
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now; // a slow refresh is skipped, not caught up
        std::unique_lock lock(m_mutex);
        // The predicate sees a stop set before the wait began, so stop() never waits out one more
        // period.
        if (m_wake.wait_until(lock, next, [this] { return m_stop; }))
            break;
    }
    grabber.reset(); // its connection closes on the thread that made it
}

} // namespace platform::capture
