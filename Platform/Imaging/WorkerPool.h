#pragma once

#include <functional>
#include <memory>

namespace imaging {

// A fixed set of worker threads for data-parallel loops. Threads are started once (starting
// them per frame costs more than a small frame's work) and joined when the pool dies.
// Several threads may run loops at once; each caller also works on its own loop, so a loop
// started from inside a worker cannot deadlock.
class WorkerPool {
public:
    // threads ≤ 0: one per hardware thread (at least one). The caller counts as a worker, so
    // the pool starts one thread fewer.
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool the evaluator uses by default.
    static WorkerPool& shared();

    // Threads that can work on one loop, the caller included.
    int concurrency() const;

    // Calls body(i) for every i in [0, count) and returns when all calls have returned. The
    // order of the calls is unspecified; body must not throw.
    void parallelFor(int count, const std::function<void(int)>& body);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace imaging
