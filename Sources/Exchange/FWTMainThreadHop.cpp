/*
 * Runs a function on the main thread through platform::dispatchMain and blocks the calling worker
 * until it finishes or the hop is abandoned. A shared Gate of mutex, condition variable and flag
 * lets either side wake the other.
 */
#include "FWTMainThreadHop.h"

#include "Dispatch.h"

FWTMainThreadHop::FWTMainThreadHop(const QObject* context) : m_context(context) {}

bool FWTMainThreadHop::runAndWait(const std::function<void()>& fn) {
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<Gate> gate = m_gate;
    platform::dispatchMain(m_context, [fn, done, gate] {
        {
            std::lock_guard lock(gate->mutex);
            if (gate->abandoned)
                return;
        }
        fn();
        std::lock_guard lock(gate->mutex);
        *done = true;
        gate->changed.notify_all();
    });
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [&] { return *done || gate->abandoned; });
    return *done;
}

void FWTMainThreadHop::abandon() {
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->abandoned = true;
    }
    m_gate->changed.notify_all();
}
