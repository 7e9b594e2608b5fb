#pragma once
// A thread paced to a display's refresh rate, the stand-in of a display link: it makes its
// screen grabber on its own thread (so the grabber's connection belongs to it) and calls
// the tick once per refresh with it (null when no grabber could be made). Every thread has
// an owner: stopping, or destroying the link, joins it.
#include "ScreenGrabber.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::capture {

class ScreenCaptureLink {
public:
    using Tick = std::function<void(ScreenGrabber* grabber)>;

    explicit ScreenCaptureLink(ScreenGrabber::Factory factory = &ScreenGrabber::createDefault);
    ~ScreenCaptureLink();

    // Nothing when it runs already.
    void start(double refreshRate, Tick tick);
    void stop();
    bool isRunning() const;
    void setRefreshRate(double refreshRate);
    double refreshRate() const { return m_refreshRate.load(); }
    int64_t tickCount() const { return m_ticks.load(); }
    // Why the running (or last) link has no grabber, for the user; empty when it has one.
    QString grabberError() const;

private:
    void run();

    ScreenGrabber::Factory m_factory;
    Tick m_tick;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<double> m_refreshRate{60};
    std::atomic<int64_t> m_ticks{0};
    QString m_grabberError;
};

} // namespace platform::capture
