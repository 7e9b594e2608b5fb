/*
 * Tests NamedLock's per-name recursive mutex. The same name always maps to one mutex object, and a
 * thread may lock a name it already holds. Another thread gets the name only after every nested
 * lock is released, and distinct names never block each other.
 */
#include "NamedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using platform::NamedLock;

TEST(NamedLock, ANameAlwaysGivesTheSameLock) {
    EXPECT_EQ(&NamedLock::mutex("QuickTimeLock"), &NamedLock::mutex("QuickTimeLock"));
    EXPECT_NE(&NamedLock::mutex("QuickTimeLock"), &NamedLock::mutex("OtherLock"));
}

TEST(NamedLock, NestsOnOneThreadAndBlocksOthersUntilFullyReleased) {
    const QString name = "nesting";
    NamedLock::lock(name);
    {
        std::lock_guard again(NamedLock::mutex(name)); // same thread: no self-deadlock
    }
    NamedLock::lock(name);
    bool otherGot = true;
    // The probe runs on a fresh thread, because on the owning thread tryLock would succeed by
    // recursion.
    std::thread([&] { otherGot = NamedLock::tryLock(name); }).join();
    EXPECT_FALSE(otherGot);
    NamedLock::unlock(name);
    std::thread([&] { otherGot = NamedLock::tryLock(name); }).join();
    EXPECT_FALSE(otherGot) << "held once more";
    NamedLock::unlock(name);
    std::thread([&] {
        otherGot = NamedLock::tryLock(name);
        // Unlocks only if the probe got the lock, so no finished thread leaves the name held.
        if (otherGot) {
            NamedLock::unlock(name);
        }
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(NamedLock, ASecondThreadWaitsForTheScopeToEnd) {
    const QString name = "waiting";
    std::atomic<bool> acquired{false};
    std::atomic<bool> otherNameFree{false};
    std::thread waiter;
    {
        std::lock_guard scope(NamedLock::mutex(name));
        waiter = std::thread([&] {
            otherNameFree = NamedLock::tryLock("unrelated");
            if (otherNameFree) {
                NamedLock::unlock("unrelated");
            }
            std::lock_guard blocked(NamedLock::mutex(name));
            acquired = true;
        });
        // Gives the waiter time to reach its blocking lock; this is a timing check, not a proof
        // that it blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(acquired);
    }
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(otherNameFree) << "different names never block each other";
}
