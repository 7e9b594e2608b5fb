/*
 * Runs a handler after an interval, once or repeatedly, on the thread of a QObject context, using
 * a QTimer that is moved to that thread. The owner and the timeout lambda share a
 * reference-counted State, so the lambda can still read the flags after the owner is gone. start()
 * and stop() bump a generation and update the atomic flags on the calling thread at once, then
 * queue the QTimer call to the timer's thread. A tick whose armed generation no longer matches is
 * ignored.
 */
#include "DispatchTimer.h"

#include "DispatchQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace platform {

// Shared with the tick lambda, which may run on another thread after the owner went.
struct DispatchTimer::State {
    using Clock = std::chrono::steady_clock;

    std::function<void()> handler;
    bool repeating = true;
    std::atomic<bool> active{false};
    std::atomic<std::int64_t> intervalMs{0};
    // Kept as a raw tick count in an atomic so that remainingTime() can read it from any thread
    // without a lock.
    std::atomic<Clock::rep> nextTick{0}; // steady-clock ticks of the next expected tick
    // Every start() and stop() makes a new generation; the timer thread notes which one its
    // QTimer was started for, so a tick of an earlier start that slips in before a queued
    // restart reaches the timer thread is ignored.
    std::atomic<std::uint64_t> generation{0};
    // Written only on the timer thread, inside start()'s queued call. A tick counts only while
    // this equals generation, so stop() silences pending ticks just by bumping generation, without
    // rearming.
    std::atomic<std::uint64_t> armedGeneration{0};

    void scheduleNext() {
        const auto next = Clock::now() + std::chrono::milliseconds(intervalMs.load());
        nextTick.store(next.time_since_epoch().count());
    }
};

namespace {

// Precise unless the leeway is at least a twentieth of the interval. With 1000 ms, a leeway of 40
// ms gives 800 < 1000 and a precise timer, while 50 ms gives 1000, which is not below, and a
// coarse one. Zero or negative leeway is always precise.
Qt::TimerType timerTypeFor(std::chrono::milliseconds interval, std::chrono::milliseconds leeway) {
    // Qt's coarse timers may be 5% late, which is the most leeway they take.
    if (leeway.count() <= 0 || leeway * 20 < interval) {
        return Qt::PreciseTimer;
    }
    return Qt::CoarseTimer;
}

} // namespace

DispatchTimer::DispatchTimer(std::chrono::milliseconds interval, std::chrono::milliseconds leeway,
                             std::function<void()> handler, Repeat repeat)
    : DispatchTimer(QCoreApplication::instance(), interval, leeway, std::move(handler), repeat) {}

DispatchTimer::DispatchTimer(DispatchQueue& queue, std::chrono::milliseconds interval, std::chrono::milliseconds leeway,
                             std::function<void()> handler, Repeat repeat)
    : DispatchTimer(queue.context(), interval, leeway, std::move(handler), repeat) {}

DispatchTimer::DispatchTimer(QObject* context, std::chrono::milliseconds interval, std::chrono::milliseconds leeway,
                             std::function<void()> handler, Repeat repeat)
    : m_state(std::make_shared<State>()) {
    Q_ASSERT(context);
    m_state->handler = std::move(handler);
    m_state->repeating = repeat == Repeat::Repeating;
    m_state->intervalMs = interval.count();

    m_timer = std::make_unique<QTimer>();
    m_timer->setTimerType(timerTypeFor(interval, leeway));
    m_timer->setSingleShot(!m_state->repeating);
    // The lambda captures State rather than this, and the timer itself is the connection's
    // context, so the slot runs on the timer's thread and is disconnected when the timer is
    // deleted.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [state = m_state] {
        if (!state->active.load() || state->armedGeneration.load() != state->generation.load()) {
            return;
        }
        // A repeating tick records the next deadline before the handler runs, so remainingTime()
        // inside the handler already measures to the following tick. A single-shot tick clears
        // active first, so the handler sees isActive() false and may call start() again.
        if (state->repeating) {
            state->scheduleNext();
        } else {
            state->active = false;
        }
        state->handler();
    });
    if (context->thread() != m_timer->thread()) {
        m_timer->moveToThread(context->thread());
    }
}

DispatchTimer::~DispatchTimer() {
    ++m_state->generation;
    m_state->active = false;
    QThread* thread = m_timer->thread();
    // The QTimer is deleted directly only on its own thread or when its thread is gone or not
    // running. Otherwise deletion is posted to that thread's event loop with deleteLater().
    if (thread == QThread::currentThread() || !thread || !thread->isRunning()) {
        m_timer.reset();
    } else {
        m_timer.release()->deleteLater();
    }
}

void DispatchTimer::runOnTimerThread(std::function<void()> fn) {
    if (m_timer->thread() == QThread::currentThread()) {
        fn();
    } else {
        // A queued functor with the timer as context is discarded if the timer is deleted before
        // it runs.
        QMetaObject::invokeMethod(m_timer.get(), std::move(fn), Qt::QueuedConnection);
    }
}

void DispatchTimer::start() {
    // The generation is taken and active set on the caller's thread, so isActive() and
    // remainingTime() answer at once. Ticks of earlier starts are ignored until the queued call
    // arms this generation.
    const std::uint64_t generation = ++m_state->generation;
    m_state->active = true;
    m_state->scheduleNext();
    // The interval is read here, which is why setInterval() only matters at the next start().
    const int ms = int(m_state->intervalMs.load());
    QTimer* timer = m_timer.get();
    runOnTimerThread([timer, ms, state = m_state, generation] {
        state->armedGeneration = generation;
        timer->start(ms);
    });
}

void DispatchTimer::stop() {
    ++m_state->generation;
    m_state->active = false;
    QTimer* timer = m_timer.get();
    runOnTimerThread([timer] { timer->stop(); });
}

bool DispatchTimer::isActive() const { return m_state->active.load(); }

void DispatchTimer::setInterval(std::chrono::milliseconds interval) { m_state->intervalMs = interval.count(); }

std::chrono::milliseconds DispatchTimer::interval() const {
    return std::chrono::milliseconds(m_state->intervalMs.load());
}

// Rounds up, so a tick 0.3 ms away reports 1 ms rather than 0. An overdue deadline gives a
// negative difference, which is clamped to zero.
std::chrono::milliseconds DispatchTimer::remainingTime() const {
    if (!m_state->active.load()) {
        return std::chrono::milliseconds(0);
    }
    const State::Clock::time_point next{State::Clock::duration(m_state->nextTick.load())};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - State::Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

} // namespace platform
