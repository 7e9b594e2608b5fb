#include "FWTCaptureClock.h"

#include <QTimer>

#include <algorithm>

FWTCaptureTimer::~FWTCaptureTimer() = default;
FWTCaptureClock::~FWTCaptureClock() = default;

namespace {

// A precise single-shot QTimer re-armed for each firing from the planned due time, so that
// a late turn of the event loop does not push every later firing back.
class SystemTimer : public FWTCaptureTimer {
public:
    SystemTimer(std::chrono::nanoseconds interval, bool repeats, std::function<void()> handler)
        : m_interval(interval), m_repeats(repeats), m_handler(std::move(handler)) {
        m_timer = new QTimer;
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { fire(); });
        m_due = std::chrono::steady_clock::now() + interval;
        arm();
    }
    ~SystemTimer() override {
        // The owner may drop the timer from inside its own handler: the QTimer goes later.
        m_timer->stop();
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->deleteLater();
    }
    void stop() override {
        m_active = false;
        m_timer->stop();
    }
    bool isActive() const override { return m_active; }
    std::chrono::nanoseconds interval() const override { return m_interval; }
    std::chrono::nanoseconds remainingTime() const override {
        if (!m_active)
            return std::chrono::nanoseconds(0);
        return m_due - std::chrono::steady_clock::now();
    }

private:
    void arm() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_due - std::chrono::steady_clock::now());
        m_timer->start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
    }
    void fire() {
        if (!m_active)
            return;
        // Qt rounds to whole milliseconds and may wake a little early: wait out the rest.
        if (std::chrono::steady_clock::now() < m_due) {
            arm();
            return;
        }
        if (m_repeats) {
            m_due += m_interval;
            const auto now = std::chrono::steady_clock::now();
            while (m_due <= now) // firings missed while the main thread was busy are skipped
                m_due += m_interval;
            arm();
        } else {
            m_active = false;
        }
        // The handler may destroy this timer: it runs from a copy, and nothing after it.
        const auto handler = m_handler;
        handler();
    }

    std::chrono::nanoseconds m_interval;
    bool m_repeats;
    std::function<void()> m_handler;
    QTimer* m_timer = nullptr; // deleted later by the destructor
    std::chrono::steady_clock::time_point m_due;
    bool m_active = true;
};

class SystemClock : public FWTCaptureClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<FWTCaptureTimer> startTimer(std::chrono::nanoseconds interval, bool repeats,
                                                std::function<void()> handler) override {
        return std::make_unique<SystemTimer>(interval, repeats, std::move(handler));
    }
};

} // namespace

std::shared_ptr<FWTCaptureClock> FWTCaptureClock::system() {
    static const std::shared_ptr<FWTCaptureClock> clock = std::make_shared<SystemClock>();
    return clock;
}
