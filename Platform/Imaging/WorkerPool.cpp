/*
 * Runs data-parallel loops on a fixed set of threads that sleep on the pool's condition variable
 * until a loop is queued. parallelFor queues a shared Loop, wakes the workers, works on it itself
 * and waits on the loop's own condition until every iteration has returned, then drops it from the
 * queue unless a worker already has. Iterations are claimed one at a time through an atomic
 * counter; a second counter of finished iterations tells whichever thread ends the last one to
 * wake the caller. Workers serve only the front loop and pop it once all its iterations are
 * claimed.
 */
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace imaging {

namespace {

struct Loop {
    const std::function<void(int)>* body = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable done;

    // Runs iterations until none are left; true when this call finished the last one.
    bool work() {
        int ran = 0;
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*body)(i);
            ++ran;
        }
        if (ran == 0)
            return false;
        // fetch_add returns the total before this call's share, so reaching count means this call
        // ran the last iterations; notifying under the loop's mutex keeps the caller from missing
        // the wake between testing finished and starting to wait.
        if (finished.fetch_add(ran) + ran == count) {
            std::lock_guard lock(mutex);
            done.notify_all();
            return true;
        }
        return false;
    }
};

} // namespace

struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Loop>> loops;
    bool stopping = false;
    std::vector<std::thread> threads;

    void run() {
        for (;;) {
            std::shared_ptr<Loop> loop;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !loops.empty(); });
                if (stopping)
                    return;
                loop = loops.front();
                // A loop whose iterations are all handed out needs no more workers.
                if (loop->next.load() >= loop->count) {
                    loops.pop_front();
                    continue;
                }
            }
            loop->work();
        }
    }
};

WorkerPool::WorkerPool(int threads) : m_state(std::make_unique<State>()) {
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Starts threads − 1 threads, the caller being the remaining worker; the raw State pointer
    // stays valid because the destructor joins every thread before m_state is destroyed.
    for (int i = 1; i < threads; ++i)
        m_state->threads.emplace_back([s = m_state.get()] { s->run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    for (std::thread& t : m_state->threads)
        t.join();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

int WorkerPool::concurrency() const { return int(m_state->threads.size()) + 1; }

void WorkerPool::parallelFor(int count, const std::function<void(int)>& body) {
    if (count <= 0)
        return;
    if (count == 1 || m_state->threads.empty()) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    auto loop = std::make_shared<Loop>();
    // body is held by pointer; it outlives every call because this function returns only after
    // finished reaches count.
    loop->body = &body;
    loop->count = count;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->loops.push_back(loop);
    }
    m_state->wake.notify_all();
    loop->work();
    {
        std::unique_lock lock(loop->mutex);
        loop->done.wait(lock, [&] { return loop->finished.load() == count; });
    }
    std::lock_guard lock(m_state->mutex);
    auto it = std::find(m_state->loops.begin(), m_state->loops.end(), loop);
    if (it != m_state->loops.end())
        m_state->loops.erase(it);
}

} // namespace imaging
