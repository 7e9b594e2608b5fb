/*
 * Tests the dispatch helpers. dispatchMain and dispatchMainSync post work to the main thread,
 * dispatchAfter runs work after a delay on a context's thread, and dispatchGlobal runs work
 * concurrently off the main thread. DispatchQueue is a serial queue on its own thread, with sync,
 * cancelPending and a destructor that drains and joins. DispatchTimer ticks repeatedly or once, on
 * a queue or on the main thread. Work posted to the main thread runs only while its event loop
 * turns, so the tests wait with spinUntil, spinFor or spinOnce instead of sleeping.
 */
#include "Dispatch.h"
#include "DispatchQueue.h"
#include "DispatchTimer.h"
#include "EventLoopSpin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::testing::spinFor;
using platform::testing::spinOnce;
using platform::testing::spinUntil;

TEST(DispatchMain, KeepsEachThreadsOrderAndRunsOnTheMainThread) {
    constexpr int threads = 4;
    constexpr int perThread = 250;
    // Only the main thread appends to received, so it needs no lock. The latch releases all four
    // workers together so that their posts interleave.
    std::vector<std::pair<int, int>> received; // touched on the main thread only
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    std::latch start(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            start.arrive_and_wait(); // all threads post at the same time
            for (int i = 0; i < perThread; ++i) {
                platform::dispatchMain([&, t, i] {
                    if (!platform::isMainThread()) {
                        ++offMain;
                    }
                    received.emplace_back(t, i);
                });
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    // Joining the workers only ends the posting. The posted functions run when this loop spins the
    // main event loop.
    ASSERT_TRUE(spinUntil([&] { return received.size() == threads * perThread; }));
    EXPECT_EQ(offMain, 0);
    // next[t] is the index expected next from thread t. For example, the sequence
    // (0,0),(1,0),(0,1) passes, while (0,1) arriving before (0,0) fails, so order is checked per
    // thread and interleaving is allowed.
    std::map<int, int> next;
    for (auto [t, i] : received) {
        ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
        ++next[t];
    }
}

TEST(DispatchMain, FromTheMainThreadRunsOnALaterTurnAndSkipsDeadContexts) {
    std::vector<int> order;
    // Posting from the main thread does not run the function inline, so 0 is pushed first. The
    // context is destroyed before the loop turns, so 99 never runs, while 1 and 2 keep their
    // posting order.
    platform::dispatchMain([&] { order.push_back(1); });
    order.push_back(0);
    auto context = std::make_unique<QObject>();
    platform::dispatchMain(context.get(), [&] { order.push_back(99); });
    platform::dispatchMain([&] { order.push_back(2); });
    context.reset();
    spinOnce();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(DispatchMain, SyncWaitsForTheMainThreadAndRunsInlineThere) {
    bool ranInline = false;
    // Called on the main thread, the sync form runs the function at once, before it returns.
    platform::dispatchMainSync([&] { ranInline = true; });
    EXPECT_TRUE(ranInline);

    std::atomic<bool> workerDone{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        platform::dispatchMainSync([&] { ranOnMain = platform::isMainThread(); });
        workerDone = true; // only after the function has run
    });
    // The worker blocks inside dispatchMainSync until the main thread runs its function, and that
    // happens only while spinUntil turns the loop.
    EXPECT_TRUE(spinUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchAfter, RunsOnTheContextsThreadAfterTheDelay) {
    platform::DispatchQueue queue("after");
    std::atomic<bool> ran{false};
    std::atomic<bool> onQueue{false};
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> elapsed{0};
    platform::dispatchAfter(15ms, queue.context(), [&] {
        onQueue = queue.isCurrent();
        elapsed = clock.elapsed();
        ran = true;
    });
    ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onQueue);
    // The check allows 1 ms less than the 15 ms delay, as slack for timer rounding.
    EXPECT_GE(elapsed, 14);

    bool mainRan = false;
    auto context = std::make_unique<QObject>();
    platform::dispatchAfter(1ms, context.get(), [&] { mainRan = true; });
    // The context is destroyed before the 1 ms delay can fire, so its function is dropped. The 5
    // ms call with a null context runs on the main thread and marks a point by which the 1 ms call
    // would have run.
    context.reset();
    bool later = false;
    platform::dispatchAfter(5ms, nullptr, [&] { later = platform::isMainThread(); });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_FALSE(mainRan);
}

TEST(DispatchGlobal, RunsConcurrentWorkOffTheMainThread) {
    std::atomic<int> done{0};
    std::atomic<int> onMain{0};
    for (int i = 0; i < 16; ++i) {
        platform::dispatchGlobal([&] {
            if (platform::isMainThread()) {
                ++onMain;
            }
            ++done;
        });
    }
    ASSERT_TRUE(spinUntil([&] { return done == 16; }));
    EXPECT_EQ(onMain, 0);
}

TEST(DispatchQueue, RunsFunctionsOneAtATimeInOrderOnItsOwnThread) {
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> offQueue{0};
    {
        platform::DispatchQueue queue("serial");
        std::latch start(3);
        std::vector<std::thread> producers;
        std::mutex producedMutex;
        std::map<int, std::vector<int>> produced;
        for (int p = 0; p < 3; ++p) {
            producers.emplace_back([&, p] {
                start.arrive_and_wait();
                for (int i = 0; i < 200; ++i) {
                    queue.async([&, p, i] {
                        // inside counts the functions running at once. Any value other than 1 on
                        // entry means two of them overlapped.
                        if (++inside != 1) {
                            ++overlaps;
                        }
                        if (!queue.isCurrent()) {
                            ++offQueue;
                        }
                        // p*1000+i packs the producer and its index, since i is below 1000. The
                        // check below unpacks them with / and %.
                        order.push_back(p * 1000 + i);
                        --inside;
                    });
                }
            });
        }
        for (auto& t : producers) {
            t.join();
        }
        int fromSync = 0;
        // The producers have joined, so all 600 async calls are queued ahead of this sync and have
        // run by the time it reads the size.
        queue.sync([&] { fromSync = int(order.size()); });
        EXPECT_EQ(fromSync, 600) << "sync runs after everything queued before it";
    }
    // The queue's destructor at the closing brace has joined its thread, so order is read here
    // after the queue thread has finished with it.
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(offQueue, 0);
    std::map<int, int> next;
    for (int v : order) {
        ASSERT_EQ(v % 1000, next[v / 1000]);
        ++next[v / 1000];
    }
}

TEST(DispatchQueue, TeardownRunsWhatIsQueuedAndJoins) {
    std::atomic<int> ran{0};
    std::atomic<bool> nestedRan{false};
    QThread* queueThread = nullptr;
    {
        platform::DispatchQueue queue("teardown");
        // Records the queue's thread so the test can later check that it differs from the test
        // thread.
        queue.sync([&] { queueThread = QThread::currentThread(); });
        for (int i = 0; i < 20; ++i) {
            queue.async([&] {
                std::this_thread::sleep_for(200us);
                ++ran;
            });
        }
        // Work queued by queued work during teardown still runs.
        queue.async([&] { queue.async([&] { nestedRan = true; }); });
    }
    // By now the destructor has run all 20 sleeping functions and the function queued from inside
    // a queued function.
    EXPECT_EQ(ran, 20);
    EXPECT_TRUE(nestedRan);
    EXPECT_NE(queueThread, QThread::currentThread());
}

TEST(DispatchQueue, SyncFromItsOwnThreadDoesNotDeadlock) {
    platform::DispatchQueue queue("reentrant");
    int value = 0;
    // The inner sync is issued from the queue's own thread and runs inline instead of waiting on
    // itself.
    queue.sync([&] { queue.sync([&] { value = 7; }); });
    EXPECT_EQ(value, 7);
}

TEST(DispatchQueue, CancelPendingDropsWhatHasNotStarted) {
    platform::DispatchQueue queue("cancel");
    std::latch started(1);
    std::latch release(1);
    std::atomic<int> ran{0};
    // Each of the five functions captures its own copy of held. After the local reset those copies
    // alone keep the int alive, so watch expiring shows that cancelled functions were destroyed.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    queue.async([&] {
        started.count_down();
        release.wait();
    });
    for (int i = 0; i < 5; ++i) {
        queue.async([&, held] { ++ran; });
    }
    held.reset();
    // Waiting for started ensures the first function is running and blocked on release.
    // cancelPending then drops exactly the five behind it and does not touch the running one.
    started.wait();
    EXPECT_EQ(queue.cancelPending(), 5);
    EXPECT_TRUE(watch.expired()) << "dropped functions release what they hold";
    release.count_down();
    queue.async([&] { ++ran; });
    queue.waitUntilIdle();
    // Only the function queued after release runs, so ran is 1.
    EXPECT_EQ(ran, 1);
}

TEST(DispatchTimer, RepeatsOnAQueueUntilStopped) {
    platform::DispatchQueue queue("timer");
    std::atomic<int> ticks{0};
    std::atomic<int> offQueue{0};
    platform::DispatchTimer timer(queue, 3ms, 0ms, [&] {
        if (!queue.isCurrent()) {
            ++offQueue;
        }
        ++ticks;
    });
    EXPECT_FALSE(timer.isActive());
    timer.start();
    EXPECT_TRUE(timer.isActive());
    // Right after start, the time left is at most the 3 ms interval.
    EXPECT_LE(timer.remainingTime(), 3ms);
    ASSERT_TRUE(spinUntil([&] { return ticks >= 3; }));
    timer.stop();
    // stop cannot interrupt a tick already under way. An empty sync waits for it, so atStop is a
    // settled count.
    queue.sync([] {}); // a tick already running has finished
    const int atStop = ticks;
    // 15 ms covers five intervals, and the second sync flushes any tick that would have been
    // queued in that time.
    std::this_thread::sleep_for(15ms);
    queue.sync([] {});
    EXPECT_EQ(ticks, atStop);
    EXPECT_EQ(offQueue, 0);
    EXPECT_EQ(timer.remainingTime(), 0ms);
}

TEST(DispatchTimer, OnceOnTheMainThreadFiresOnceAndCanBeRestarted) {
    int ticks = 0;
    platform::DispatchTimer timer(
        2ms, 0ms, [&] { ++ticks; }, platform::DispatchTimer::Repeat::Once);
    timer.start();
    ASSERT_TRUE(spinUntil([&] { return ticks == 1; }));
    EXPECT_FALSE(timer.isActive());
    spinFor(10ms);
    EXPECT_EQ(ticks, 1);
    timer.setInterval(1ms);
    timer.start();
    ASSERT_TRUE(spinUntil([&] { return ticks == 2; }));
}

TEST(DispatchTimer, StopBeforeTheFirstTickMeansNoTick) {
    int ticks = 0;
    {
        // Both stopping before the first tick and destroying a started timer must cancel the
        // pending tick, so ticks stays 0 after spinning well past the interval.
        platform::DispatchTimer timer(1ms, 0ms, [&] { ++ticks; });
        timer.start();
        timer.stop();
        spinFor(5ms);
        timer.start();
    } // destroyed while running
    spinFor(5ms);
    EXPECT_EQ(ticks, 0);
}
