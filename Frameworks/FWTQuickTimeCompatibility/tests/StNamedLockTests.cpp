#include "StQuickTimeLock.h"

#include "NamedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {
// Whether another thread could take the lock of that name right now.
bool freeForAnotherThread(const QString& name) {
    return std::async(std::launch::async,
                      [name] {
                          if (!platform::NamedLock::tryLock(name))
                              return false;
                          platform::NamedLock::unlock(name);
                          return true;
                      })
        .get();
}
} // namespace

TEST(StNamedLockTest, NestsOnOneThread) {
    {
        StNamedLock outer("StNamedLockTest.nest");
        {
            StNamedLock inner("StNamedLockTest.nest"); // would deadlock if not recursive
            EXPECT_FALSE(freeForAnotherThread("StNamedLockTest.nest"));
        }
        EXPECT_FALSE(freeForAnotherThread("StNamedLockTest.nest"));
        EXPECT_TRUE(freeForAnotherThread("StNamedLockTest.other")); // other names never block
    }
    EXPECT_TRUE(freeForAnotherThread("StNamedLockTest.nest"));
    {
        std::unique_ptr<StNamedLock> quickTime = std::make_unique<StQuickTimeLock>(); // destroyed through the base
        EXPECT_FALSE(freeForAnotherThread("QuickTimeLock"));
    }
    EXPECT_TRUE(freeForAnotherThread("QuickTimeLock"));
}

TEST(StNamedLockTest, BlocksAcrossThreads) {
    std::atomic<bool> acquired{false};
    std::promise<void> started;
    std::thread second;
    {
        StNamedLock first("StNamedLockTest.block");
        second = std::thread([&] {
            started.set_value();
            StNamedLock mine("StNamedLockTest.block");
            acquired = true;
        });
        started.get_future().wait();
        EXPECT_FALSE(acquired.load()); // cannot have passed the lock this scope holds
    }
    second.join();
    EXPECT_TRUE(acquired.load());
}
