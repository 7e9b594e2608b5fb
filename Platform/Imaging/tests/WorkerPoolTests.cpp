/*
 * Checks WorkerPool::parallelFor three ways. Every index from 0 to count − 1 must run exactly
 * once, including a count of 0. Loops nested inside a worker, and loops started from several
 * threads at once, must all finish. A one-thread pool must run the whole body on the calling
 * thread.
 */
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using imaging::WorkerPool;

TEST(WorkerPool, EveryIndexRunsOnce) {
    WorkerPool pool(4);
    EXPECT_EQ(pool.concurrency(), 4);
    for (int count : {0, 1, 3, 1000}) {
        // The vector gets at least one element so that a count of 0 still allocates; atomic
        // counters catch an index that runs twice.
        std::vector<std::atomic<int>> hits(size_t(std::max(count, 1)));
        pool.parallelFor(count, [&](int i) { ++hits[size_t(i)]; });
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(hits[size_t(i)].load(), 1) << count << ":" << i;
    }
}

TEST(WorkerPool, NestedAndConcurrentLoopsFinish) {
    WorkerPool pool(3);
    std::atomic<int> total{0};
    // Loops started from inside a worker, and from several threads at once, all complete.
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] { pool.parallelFor(8, [&](int) { pool.parallelFor(8, [&](int) { ++total; }); }); });
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(total.load(), 3 * 8 * 8);
}

TEST(WorkerPool, SingleThreadPoolRunsOnTheCaller) {
    WorkerPool pool(1);
    const auto caller = std::this_thread::get_id();
    bool allOnCaller = true;
    // Every call is checked against the caller's thread id, and a single mismatch turns the flag
    // false for good.
    pool.parallelFor(10, [&](int) { allOnCaller = allOnCaller && std::this_thread::get_id() == caller; });
    EXPECT_TRUE(allOnCaller);
}
