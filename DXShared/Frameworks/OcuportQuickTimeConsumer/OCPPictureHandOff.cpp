/*
 * Queues deliveries from any thread and runs them on the main thread in posting order, with at
 * most one drain scheduled at a time. The state sits behind a shared pointer so that a scheduled
 * drain still has it after the hand-off is destroyed. The generation counter lets cancel stop a
 * drain partway through its batch.
 */
#include "OCPPictureHandOff.h"

#include "Dispatch.h"

OCPPictureHandOff::OCPPictureHandOff() : m_state(std::make_shared<State>()) {}

OCPPictureHandOff::~OCPPictureHandOff() { cancel(); }

void OCPPictureHandOff::post(Delivery delivery, bool replaceable) {
    bool schedule = false;
    {
        std::lock_guard lock(m_state->mutex);
        auto& q = m_state->queue;
        // Only a run of replaceable deliveries collapses. A new replaceable delivery overwrites
        // the last entry only when that entry is replaceable too, so a non-replaceable entry
        // between them is kept.
        if (replaceable && !q.empty() && q.back().first) {
            q.back().second = std::move(delivery);
        } else {
            q.emplace_back(replaceable, std::move(delivery));
        }
        // One dispatch covers every post until the drain takes the queue, and later posts schedule
        // a new drain.
        if (!m_state->scheduled) {
            m_state->scheduled = true;
            schedule = true;
        }
    }
    if (schedule) {
        auto state = m_state;
        platform::dispatchMain([state] { drain(state); });
    }
}

void OCPPictureHandOff::drain(const std::shared_ptr<State>& state) {
    std::deque<std::pair<bool, Delivery>> batch;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(state->mutex);
        // The queue is taken and the scheduled flag cleared under the lock, so posts made during
        // delivery go to a fresh queue and a new drain.
        batch.swap(state->queue);
        state->scheduled = false;
        generation = state->generation;
    }
    for (auto& item : batch) {
        {
            std::lock_guard lock(state->mutex);
            if (state->generation != generation) {
                return; // cancelled while delivering
            }
        }
        item.second();
    }
}

// Discards what waits and bumps the generation. A delivery already running completes, but the rest
// of its batch is not run.
void OCPPictureHandOff::cancel() {
    std::lock_guard lock(m_state->mutex);
    m_state->queue.clear();
    ++m_state->generation;
}

int OCPPictureHandOff::pendingCount() const {
    std::lock_guard lock(m_state->mutex);
    return int(m_state->queue.size());
}
