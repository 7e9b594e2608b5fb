/*
 * Tests for the delayed-perform calls: performAfterDelay queues a named call on a target,
 * cancelPreviousPerformRequests drops queued ones, performCoalescedAfterDelay merges repeats, and
 * pendingPerformRequestCount reports what is still queued. Each test queues requests, then turns
 * the event loop with spinUntil or spinFor, because nothing runs until the loop turns. A request
 * either names a Receiver method, which is looked up by name at run time, or passes a callback
 * that gets the argument instead.
 */
#include "Dispatch.h"
#include "DispatchQueue.h"
#include "EventLoopSpin.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <atomic>

using namespace std::chrono_literals;
using platform::testing::spinFor;
using platform::testing::spinUntil;

namespace {

// Records each invoked method as "name:argument" in calls, so tests can check both which methods
// ran and in what order; Q_OBJECT in a .cpp file is why the generated .moc file is included at the
// end.
class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList calls;

    // Q_INVOKABLE methods and the ping slot can both be reached by name at run time, which is how
    // the string names given to performAfterDelay reach them.
    Q_INVOKABLE void note(const QString& text) { calls << "note:" + text; }
    Q_INVOKABLE void count(int n) { calls << "count:" + QString::number(n); }
    Q_INVOKABLE void any(const QVariant& value) { calls << "any:" + value.toString(); }

public slots:
    void ping() { calls << "ping"; }
};

} // namespace

TEST(PerformAfterDelay, EveryRequestIsQueuedAndRunsInOrder) {
    Receiver target;
    platform::performAfterDelay(&target, "note", "a", 1ms);
    platform::performAfterDelay(&target, "note", "a", 1ms);
    platform::performAfterDelay(&target, "note", "b", 1ms);
    // Identical requests are not merged: all three are pending before the loop runs.
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 3);
    ASSERT_TRUE(spinUntil([&] { return target.calls.size() == 3; }));
    EXPECT_EQ(target.calls, (QStringList{"note:a", "note:a", "note:b"}));
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 0);
}

TEST(PerformAfterDelay, CallsMethodsByNameConvertingTheArgument) {
    Receiver target;
    platform::performAfterDelay(&target, "ping", {}, 0ms);
    // The string "42" must be converted to int for count(int), giving "count:42"; 3.5 reaches
    // any() as a QVariant and prints as "3.5".
    platform::performAfterDelay(&target, "count", QString("42"), 0ms);
    platform::performAfterDelay(&target, "any", 3.5, 0ms);
    platform::performAfterDelay(&target, "noSuchMethod", {}, 0ms);
    ASSERT_TRUE(spinUntil([&] { return target.calls.size() == 3; }));
    // An extra spin gives the unknown-name request time to add something if it were run, so the
    // list must still hold exactly three entries.
    spinFor(2ms);
    EXPECT_EQ(target.calls, (QStringList{"ping", "count:42", "any:3.5"}));
}

TEST(PerformAfterDelay, CancelRemovesEveryMatchingRequestOnly) {
    Receiver target;
    Receiver other;
    QStringList seen;
    auto record = [&](const QVariant& v) { seen << v.toString(); };
    // The fifth argument is a callback used in place of a method lookup, so names such as "show"
    // and "hide" work although Receiver has no such methods.
    platform::performAfterDelay(&target, "show", "x", 2ms, record);
    platform::performAfterDelay(&target, "show", "x", 2ms, record);
    platform::performAfterDelay(&target, "show", "y", 2ms, record);
    platform::performAfterDelay(&target, "hide", "x", 2ms, record);
    platform::performAfterDelay(&other, "show", "x", 2ms, [&](const QVariant&) { seen << "other"; });

    // Only requests matching target, name and argument go: both "show x" on target, leaving "show
    // y" and "hide x" (2); the request on other is counted separately and still runs.
    platform::cancelPreviousPerformRequests(&target, "show", "x");
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 2);
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    // Sorted because the test does not fix the order between requests on different targets.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"other", "x", "y"}));

    platform::performAfterDelay(&target, "show", "x", 1ms, record);
    platform::performAfterDelay(&target, "hide", "z", 1ms, record);
    // With no name, every request on target is removed; spinning 5 ms, well past the 1 ms delay,
    // shows neither of them ran.
    platform::cancelPreviousPerformRequests(&target);
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 0);
    spinFor(5ms);
    EXPECT_EQ(seen.size(), 3);
}

TEST(PerformAfterDelay, CoalescedRequestsRunOnceAfterTheLastCall) {
    Receiver target;
    for (int i = 0; i < 5; ++i) {
        // Five coalesced pings collapse into one pending request; "note" has a different name, so
        // it is kept apart, giving 2.
        platform::performCoalescedAfterDelay(&target, "ping", {}, 3ms);
    }
    platform::performCoalescedAfterDelay(&target, "note", "kept", 3ms);
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 2);
    ASSERT_TRUE(spinUntil([&] { return target.calls.size() == 2; }));
    // Spinning past the 3 ms delay again confirms no second ping follows the first.
    spinFor(5ms);
    EXPECT_EQ(target.calls, (QStringList{"ping", "note:kept"}));
}

TEST(PerformAfterDelay, RequestsGoWithTheirTarget) {
    auto target = std::make_unique<Receiver>();
    bool ran = false;
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // The callback holds the only other copy of held, so once held is reset, watch expiring proves
    // that destroying target also destroyed the queued callback.
    platform::performAfterDelay(target.get(), "show", {}, 1ms, [&, held](const QVariant&) { ran = true; });
    held.reset();
    target.reset();
    EXPECT_TRUE(watch.expired()) << "the request was dropped with its target";
    spinFor(5ms);
    EXPECT_FALSE(ran);
}

TEST(PerformAfterDelay, ARequestMayCancelAnotherDueInTheSamePass) {
    Receiver target;
    QStringList seen;
    platform::performAfterDelay(&target, "first", {}, 0ms, [&](const QVariant&) {
        seen << "first";
        // Cancels "second" even though it is already due in this pass, so it never runs.
        platform::cancelPreviousPerformRequests(&target, "second", {});
        // Queued while running: waits for a later pass instead of looping in this one.
        platform::performAfterDelay(&target, "third", {}, 0ms, [&](const QVariant&) { seen << "third"; });
    });
    platform::performAfterDelay(&target, "second", {}, 0ms, [&](const QVariant&) { seen << "second"; });
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{"first", "third"}));
}

TEST(PerformAfterDelay, RunsOnTheLoopOfTheRequestingThread) {
    platform::DispatchQueue queue("performs");
    Receiver target; // lives on the main thread; the request belongs to the queue's loop
    std::atomic<bool> onQueue{false};
    std::atomic<bool> ran{false};
    // The request is made from the queue's thread, so it runs on that queue's loop; atomics carry
    // the results back to the main thread.
    queue.async([&] {
        platform::performAfterDelay(&target, "work", {}, 1ms, [&](const QVariant&) {
            onQueue = queue.isCurrent();
            ran = true;
        });
    });
    ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onQueue);
    // The main thread's queue never saw it.
    EXPECT_EQ(platform::pendingPerformRequestCount(&target), 0);
}

#include "PerformAfterDelayTests.moc"
