// NotificationCenter: name and sender filters, removal by handle and by observer death,
// removal during delivery, threads.
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// One row of the filter table. The sender numbers index the senders array, and 0 stands for
// nullptr.
struct FilterCase {
    const char* name;
    QString observedName; // empty: every name
    int observedSender;   // 0: any sender, 1 or 2: that sender
    QString postedName;
    int postedSender; // 0: no sender
    bool delivered;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class NotificationFilter : public ::testing::TestWithParam<FilterCase> {};

} // namespace

TEST_P(NotificationFilter, MatchesByNameAndSender) {
    const FilterCase& c = GetParam();
    NotificationCenter center;
    // Only elements 1 and 2 are used as senders; index 0 maps to nullptr instead.
    QObject senders[3];
    // As an observed sender nullptr means any sender; as a posted sender it means the post has
    // none.
    auto sender = [&](int i) { return i == 0 ? nullptr : &senders[i]; };
    std::vector<Notification> received;
    Observation handle = center.addObserverForName(c.observedName, sender(c.observedSender),
                                                   [&](const Notification& n) { received.push_back(n); });
    // The userInfo entry is checked on delivery to show it reaches the observer unchanged.
    center.postNotificationName(c.postedName, sender(c.postedSender), {{"k", 1}});
    ASSERT_EQ(received.size(), c.delivered ? 1u : 0u);
    if (c.delivered) {
        EXPECT_EQ(received[0].name, c.postedName);
        EXPECT_EQ(received[0].object, sender(c.postedSender));
        EXPECT_EQ(received[0].userInfo.value("k").toInt(), 1);
    }
}

// Rows show that an empty observed name matches every name, names compare case-sensitively, and a
// sender filter rejects posts that have no sender. The last lambda names each instantiated case
// after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, NotificationFilter,
    ::testing::Values(FilterCase{"SameNameAnySender", "Track imported", 0, "Track imported", 1, true},
                      FilterCase{"SameNameNoSender", "Track imported", 0, "Track imported", 0, true},
                      FilterCase{"OtherName", "Track imported", 0, "Track removed", 1, false},
                      FilterCase{"NameIsCaseSensitive", "Track imported", 0, "track imported", 1, false},
                      FilterCase{"SenderMatches", "Track imported", 1, "Track imported", 1, true},
                      FilterCase{"OtherSender", "Track imported", 1, "Track imported", 2, false},
                      FilterCase{"SenderFilterNoSender", "Track imported", 1, "Track imported", 0, false},
                      FilterCase{"AllNamesOneSender", "", 2, "anything", 2, true},
                      FilterCase{"AllNamesOtherSender", "", 2, "anything", 1, false},
                      FilterCase{"AllNamesAnySender", "", 0, "anything", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationCenter, DeliversInRegistrationOrderOnThePostingThread) {
    NotificationCenter center;
    std::vector<int> order;
    Observation a = center.addObserverForName("n", nullptr, [&](const Notification&) { order.push_back(1); });
    Observation b = center.addObserverForName("n", nullptr, [&](const Notification&) { order.push_back(2); });
    center.postNotificationName("n");
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(NotificationCenter, RemovalByHandle) {
    NotificationCenter center;
    int calls = 0;
    Observation handle = center.addObserverForName("n", nullptr, [&](const Notification&) { ++calls; });
    center.postNotificationName("n");
    // Moving the handle keeps the registration alive; only cancel ends it, so just the first two
    // posts count.
    Observation moved = std::move(handle);
    center.postNotificationName("n");
    moved.cancel();
    center.postNotificationName("n");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, RemovalWhenTheObserverDies) {
    NotificationCenter center;
    int calls = 0;
    auto observer = std::make_unique<QObject>();
    // This registration is tied to the observer object rather than a handle; destroying the object
    // removes both names, so calls stays at the 1 from the first post.
    center.addObserver(observer.get(), "n", nullptr, [&](const Notification&) { ++calls; });
    center.addObserver(observer.get(), "m", nullptr, [&](const Notification&) { ++calls; });
    center.postNotificationName("n");
    observer.reset();
    EXPECT_EQ(center.observerCount(), 0);
    center.postNotificationName("n");
    center.postNotificationName("m");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalByObserverNameAndSender) {
    NotificationCenter center;
    QObject observer, senderA, senderB;
    QStringList seen;
    auto record = [&](const Notification& n) {
        seen << n.name + (n.object == &senderA ? "@A" : n.object == &senderB ? "@B" : "");
    };
    center.addObserver(&observer, "x", &senderA, record);
    center.addObserver(&observer, "x", &senderB, record);
    center.addObserver(&observer, "y", nullptr, record);

    // Removes only the entry matching observer, name and sender, leaving x from senderB and y.
    center.removeObserver(&observer, "x", &senderA);
    center.postNotificationName("x", &senderA);
    center.postNotificationName("x", &senderB);
    center.postNotificationName("y");
    EXPECT_EQ(seen, (QStringList{"x@B", "y"}));

    seen.clear();
    // With only the observer given, every remaining registration of it goes.
    center.removeObserver(&observer);
    center.postNotificationName("x", &senderB);
    center.postNotificationName("y");
    EXPECT_TRUE(seen.empty());
}

TEST(NotificationCenter, ASenderFilterEndsWithTheSender) {
    NotificationCenter center;
    int calls = 0;
    auto sender = std::make_unique<QObject>();
    QObject* address = sender.get();
    Observation handle = center.addObserverForName("n", address, [&](const Notification&) { ++calls; });
    sender.reset();
    // A post naming the old address (as a new object there would) must not match.
    center.postNotificationName("n", address);
    EXPECT_EQ(calls, 0);
}

// During one post, cancelling stops later observers from running, while an observer added mid-post
// first runs on the next post.
TEST(NotificationCenter, RemovalDuringDelivery) {
    NotificationCenter center;
    QStringList calls;
    // The handles are declared before the lambdas that capture them by reference.
    Observation first, second, third, late;
    first = center.addObserverForName("n", nullptr, [&](const Notification&) {
        calls << "first";
        first.cancel(); // itself
        third.cancel(); // a later one
        late = center.addObserverForName("n", nullptr, [&](const Notification&) { calls << "late"; });
    });
    second = center.addObserverForName("n", nullptr, [&](const Notification&) { calls << "second"; });
    third = center.addObserverForName("n", nullptr, [&](const Notification&) { calls << "third"; });
    center.postNotificationName("n");
    EXPECT_EQ(calls, (QStringList{"first", "second"}));
    // Registrations made during a post take part from the next post on.
    calls.clear();
    center.postNotificationName("n");
    EXPECT_EQ(calls, (QStringList{"second", "late"}));
}

TEST(NotificationCenter, ObserverDestroyedDuringDelivery) {
    NotificationCenter center;
    auto victim = std::make_unique<QObject>();
    int victimCalls = 0;
    // Registered first, so it runs before the victim in the same post and destroys it
    // mid-delivery; the victim's callback must then be skipped.
    Observation killer = center.addObserverForName("n", nullptr, [&](const Notification&) { victim.reset(); });
    center.addObserver(victim.get(), "n", nullptr, [&](const Notification&) { ++victimCalls; });
    center.postNotificationName("n");
    EXPECT_EQ(victimCalls, 0);
}

TEST(NotificationCenter, PostsFromManyThreads) {
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> offThread{true};
    QThread* mainThread = QThread::currentThread();
    // With 4 workers posting 200 times each, 800 deliveries are expected. All of them run on
    // worker threads, so offThread stays true.
    Observation handle = center.addObserverForName("tick", nullptr, [&](const Notification&) {
        ++delivered;
        if (QThread::currentThread() == mainThread) {
            offThread = false;
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                center.postNotificationName("tick");
                // Registration and removal race with the posts of the other threads.
                Observation transient = center.addObserverForName("other", nullptr, [](const Notification&) {});
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(delivered.load(), 800);
    EXPECT_TRUE(offThread.load());
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, RepostOnTheMainThread) {
    NotificationCenter center;
    QThread* deliveredOn = nullptr;
    int calls = 0;
    QObject sender;
    auto doomed = std::make_unique<QObject>();
    Observation handle = center.addObserverForName("frame", nullptr, [&](const Notification& n) {
        ++calls;
        deliveredOn = QThread::currentThread();
        EXPECT_EQ(n.object, &sender);
    });
    std::thread worker([&] {
        // Queued for the main thread, so nothing runs on the worker. The doomed sender is
        // destroyed before the queue is processed, so only the first post is delivered.
        center.postNotificationNameOnMainThread("frame", &sender);
        center.postNotificationNameOnMainThread("frame", doomed.get());
    });
    worker.join();
    EXPECT_EQ(calls, 0); // not before the main loop turns
    doomed.reset();      // a post about a dead sender is dropped
    // Delivery happens here, on the test's main thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST(NotificationCenter, DefaultCenterIsShared) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
