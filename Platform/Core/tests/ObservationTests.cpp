// observe(): options, dependent keys, key paths through changing objects, to-many changes,
// handle lifetime and threads.
#include "KeyPathObserver.h"
#include "KvoTestModels.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QThread>

#include <memory>
#include <thread>

using namespace platform;
using kvotest::Movie;
using kvotest::Plain;
using kvotest::Record;
using kvotest::Track;

namespace {

// Collects every change an observation reports.
struct Recorder {
    // Reports are stored in arrival order, priors included.
    std::vector<Change> changes;
    ChangeCallback callback() {
        // Captures this, so the recorder must outlive every observation using its callback; each
        // test declares it before the handle.
        return [this](const Change& change) { changes.push_back(change); };
    }
    // Skips prior reports, so the list holds one value per completed change.
    QVariantList newValues() const {
        QVariantList values;
        for (const Change& change : changes) {
            if (!change.isPrior) {
                values << change.newValue;
            }
        }
        return values;
    }
};

} // namespace

struct OptionCase {
    const char* name;
    ObservingOptions options;
    // Expected reports for frameCount 0 -> 5: (isPrior, old, new)
    std::vector<std::tuple<bool, QVariant, QVariant>> expected;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class ObservationOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ObservationOptions, ReportsWhatTheOptionsAskFor) {
    const OptionCase& c = GetParam();
    Movie movie;
    Recorder recorder;
    // setFrameCount(5) changes frameCount from its default 0, so each row predicts the reports for
    // 0 -> 5.
    Observation handle = observe(&movie, "frameCount", c.options, recorder.callback());
    movie.setFrameCount(5);
    ASSERT_EQ(recorder.changes.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const auto& [prior, oldValue, newValue] = c.expected[i];
        EXPECT_EQ(recorder.changes[i].isPrior, prior) << i;
        EXPECT_EQ(recorder.changes[i].oldValue, oldValue) << i;
        EXPECT_EQ(recorder.changes[i].newValue, newValue) << i;
        EXPECT_EQ(recorder.changes[i].kind, ChangeKind::Setting);
    }
}

// With only New the old value is invalid, and with only Old the new one is. Initial adds an
// immediate report of the current 0 at registration. Prior adds a report before the change
// carrying the old 0 and no new value.
INSTANTIATE_TEST_SUITE_P(
    Table, ObservationOptions,
    ::testing::Values(OptionCase{"New", ObservingOption::New, {{false, QVariant(), 5}}},
                      OptionCase{"Old", ObservingOption::Old, {{false, 0, QVariant()}}},
                      OptionCase{"OldNew", ObservingOption::Old | ObservingOption::New, {{false, 0, 5}}},
                      OptionCase{"InitialNew",
                                 ObservingOption::Initial | ObservingOption::New,
                                 {{false, QVariant(), 0}, {false, QVariant(), 5}}},
                      OptionCase{"PriorOldNew",
                                 ObservingOption::Prior | ObservingOption::Old | ObservingOption::New,
                                 {{true, 0, QVariant()}, {false, 0, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DependentCase {
    const char* name;
    const char* observedKey;
    std::function<void(Movie&)> action;
    std::vector<std::pair<QVariant, QVariant>> expected; // (old, new) per report
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const DependentCase& c, std::ostream* os) { *os << c.name; }
};

class ObservationDependentKeys : public ::testing::TestWithParam<DependentCase> {};

TEST_P(ObservationDependentKeys, ObserversOfDerivedKeysHearTheirInputs) {
    const DependentCase& c = GetParam();
    Movie movie;
    // With frameCount 10, isMovieAtStart starts true only because frameView is 0.
    movie.setFrameCount(10);
    Recorder recorder;
    Observation handle =
        observe(&movie, c.observedKey, ObservingOption::Old | ObservingOption::New, recorder.callback());
    c.action(movie);
    ASSERT_EQ(recorder.changes.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(recorder.changes[i].oldValue, c.expected[i].first) << i;
        EXPECT_EQ(recorder.changes[i].newValue, c.expected[i].second) << i;
    }
}

// CountChangesKeepStart shows that a dependent is reported even when its value stays true (10 -> 3
// with frameView 0). TwoInputsTwoReports gives one report per input change. ManualAnnouncement
// reports start -> start with no change at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ObservationDependentKeys,
    ::testing::Values(
        DependentCase{"ViewMovesAwayFromStart", "isMovieAtStart", [](Movie& m) { m.setFrameView(4); }, {{true, false}}},
        DependentCase{"CountChangesKeepStart", "isMovieAtStart", [](Movie& m) { m.setFrameCount(3); }, {{true, true}}},
        DependentCase{"TwoInputsTwoReports",
                      "isMovieAtStart",
                      [](Movie& m) {
                          m.setFrameView(4);
                          m.setFrameCount(0);
                      },
                      {{true, false}, {false, true}}},
        DependentCase{"TransitiveDependency", "startLabel", [](Movie& m) { m.setFrameView(1); }, {{"start", "inside"}}},
        DependentCase{"UnrelatedKeySilent", "isMovieAtStart", [](Movie& m) { m.setTrack(nullptr); }, {}},
        DependentCase{
            "ManualAnnouncement", "startLabel", [](Movie& m) { m.announce("startLabel"); }, {{"start", "start"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObservationKeyPath, FollowsReplacedMiddleObjects) {
    Movie movie;
    Track first, second;
    first.setName("a");
    second.setName("b");
    movie.setTrack(&first);

    std::vector<std::pair<QVariant, QVariant>> seen;
    // This callback form receives just the old and new values.
    Observation handle = observe(&movie, "track.name", ObservingOption::Old | ObservingOption::New,
                                 [&](const QVariant& o, const QVariant& n) { seen.emplace_back(o, n); });

    struct Step {
        std::function<void()> action;
        std::vector<std::pair<QVariant, QVariant>> expected;
    };
    // After a track is replaced, the old track's writes are ignored. A nil track makes the path
    // nil, and reattaching first reports its current name, "ignored".
    const std::vector<Step> steps = {
        {[&] { first.setName("a2"); }, {{"a", "a2"}}},
        {[&] { movie.setTrack(&second); }, {{"a2", "b"}}},
        {[&] { first.setName("ignored"); }, {}}, // no longer on the path
        {[&] { second.setName("b2"); }, {{"b", "b2"}}},
        {[&] { movie.setTrack(nullptr); }, {{"b2", QVariant()}}},
        {[&] { second.setName("b3"); }, {}},
        {[&] { movie.setTrack(&first); }, {{QVariant(), "ignored"}}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        seen.clear();
        steps[i].action();
        EXPECT_EQ(seen, steps[i].expected) << "step " << i;
    }
}

TEST(ObservationKeyPath, DestroyedMiddleObjectMakesThePathNil) {
    Movie movie;
    auto track = std::make_unique<Track>();
    track->setName("doomed");
    movie.setTrack(track.get());
    Recorder recorder;
    Observation handle =
        observe(&movie, "track.name", ObservingOption::Old | ObservingOption::New, recorder.callback());

    // Destroying the middle object reports once, with the old name and a nil new value.
    track.reset();
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldValue.toString(), "doomed");
    EXPECT_FALSE(recorder.changes[0].newValue.isValid());

    // The owner announces a new object later: observation resumes there.
    Track next;
    next.setName("next");
    movie.setTrack(&next);
    next.setName("next2");
    EXPECT_EQ(recorder.newValues(), (QVariantList{QVariant(), "next", "next2"}));
}

TEST(ObservationKeyPath, PriorFromAMiddleObjectCarriesTheOldPathValue) {
    Movie movie;
    Track first, second;
    first.setName("a");
    second.setName("b");
    movie.setTrack(&first);
    Recorder recorder;
    Observation handle =
        observe(&movie, "track.name", ObservingOption::Prior | ObservingOption::Old | ObservingOption::New,
                recorder.callback());
    // The prior report is raised by the middle key but carries the old value of the whole path,
    // "a".
    movie.setTrack(&second);
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_TRUE(recorder.changes[0].isPrior);
    EXPECT_EQ(recorder.changes[0].oldValue.toString(), "a");
    EXPECT_FALSE(recorder.changes[1].isPrior);
    EXPECT_EQ(recorder.changes[1].newValue.toString(), "b");
}

TEST(ObservationKeyPath, PlainObjectsWithNotifySignalsAndMixedPaths) {
    Plain root, childA, childB;
    childA.setValue(1);
    childB.setValue(2);
    root.setChild(&childA);
    Recorder recorder;
    Observation handle =
        observe(&root, "child.value", ObservingOption::Old | ObservingOption::New, recorder.callback());
    childA.setValue(10);
    root.setChild(&childB);
    // childA is off the path by now, so only 10, then the switch to childB's 2, then 20 are
    // reported; the switch report has old value 10.
    childA.setValue(11);
    childB.setValue(20);
    EXPECT_EQ(recorder.newValues(), (QVariantList{10, 2, 20}));
    EXPECT_EQ(recorder.changes[1].oldValue.toInt(), 10);

    // A platform::Object below a plain object.
    Movie movie;
    root.setChild(&movie);
    movie.setFrameView(3);
    Recorder mixed;
    Observation mixedHandle = observe(&root, "child.isMovieAtStart", ObservingOption::New, mixed.callback());
    // frameView is 3, so isMovieAtStart stays false. The frameCount change still announces it,
    // giving one report with new value false.
    movie.setFrameCount(8);
    EXPECT_EQ(mixed.newValues(), (QVariantList{false}));
}

TEST(ObservationKeyPath, DynamicKeysOfRecords) {
    Record record;
    Recorder recorder;
    Observation handle = observe(&record, "Width", ObservingOption::Old | ObservingOption::New, recorder.callback());
    record.setValue("Width", 320);
    // A different dynamic key leaves the Width observation silent.
    record.setValue("Height", 240);
    record.setValue("Width", QVariant());
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0].newValue.toInt(), 320);
    EXPECT_EQ(recorder.changes[1].oldValue.toInt(), 320);
    EXPECT_FALSE(recorder.changes[1].newValue.isValid());
}

struct ToManyCase {
    const char* name;
    std::function<void(Movie&)> action;
    ChangeKind kind;
    QList<int> indexes;
    QVariant oldElements;
    QVariant newElements;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const ToManyCase& c, std::ostream* os) { *os << c.name; }
};

class ObservationToMany : public ::testing::TestWithParam<ToManyCase> {};

TEST_P(ObservationToMany, ReportsKindIndexesAndElements) {
    const ToManyCase& c = GetParam();
    Movie movie;
    // Seeds frames f0, f1, f2 before observing, so only the action's change is reported.
    movie.insertFrames(0, {"f0", "f1", "f2"});
    Recorder recorder;
    Observation handle = observe(&movie, "frames", ObservingOption::Prior | ObservingOption::Old | ObservingOption::New,
                                 recorder.callback());
    c.action(movie);
    ASSERT_EQ(recorder.changes.size(), 2u);
    const Change& prior = recorder.changes[0];
    const Change& after = recorder.changes[1];
    EXPECT_TRUE(prior.isPrior);
    EXPECT_EQ(prior.kind, c.kind);
    EXPECT_EQ(prior.indexes, c.indexes);
    EXPECT_EQ(after.kind, c.kind);
    EXPECT_EQ(after.indexes, c.indexes);
    EXPECT_EQ(after.oldValue, c.oldElements);
    EXPECT_EQ(after.newValue, c.newElements);
}

// Insertion has no old elements and Removal has no new ones. Removal's old elements are taken at
// the removed indexes before the change (f0 and f2), and Replacement carries both.
INSTANTIATE_TEST_SUITE_P(Table, ObservationToMany,
                         ::testing::Values(ToManyCase{"Insertion",
                                                      [](Movie& m) {
                                                          m.insertFrames(1, {"n1", "n2"});
                                                      },
                                                      ChangeKind::Insertion,
                                                      {1, 2},
                                                      QVariant(),
                                                      QVariantList{"n1", "n2"}},
                                           ToManyCase{"Removal",
                                                      [](Movie& m) {
                                                          m.removeFrames({0, 2});
                                                      },
                                                      ChangeKind::Removal,
                                                      {0, 2},
                                                      QVariantList{"f0", "f2"},
                                                      QVariant()},
                                           ToManyCase{"Replacement",
                                                      [](Movie& m) { m.replaceFrame(1, "r1"); },
                                                      ChangeKind::Replacement,
                                                      {1},
                                                      QVariantList{"f1"},
                                                      QVariantList{"r1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ObservationHandle, LifetimeEndsTheObservation) {
    Movie movie;
    int calls = 0;
    {
        Observation handle = observe(&movie, "frameCount", ObservingOption::New, [&](const Change&) { ++calls; });
        movie.setFrameCount(1);
        // The moved-from handle goes inactive while the moved-to one continues. Its scope end
        // stops the observation, so only values 1 and 2 are counted and no observers remain.
        Observation moved = std::move(handle);
        EXPECT_FALSE(handle.isActive());
        EXPECT_TRUE(moved.isActive());
        movie.setFrameCount(2);
    }
    movie.setFrameCount(3);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(movie.hasKeyObservers("frameCount"));
}

TEST(ObservationHandle, CancelFromInsideTheCallback) {
    Movie movie;
    Track track;
    movie.setTrack(&track);
    int calls = 0;
    // Declared before the lambda so the callback can cancel its own handle.
    Observation handle;
    handle = observe(&movie, "track.name", ObservingOption::New, [&](const Change&) {
        ++calls;
        // Cancelling mid-callback stops the later name write and the track change from reporting.
        handle.cancel();
    });
    track.setName("once");
    track.setName("twice");
    movie.setTrack(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(ObservationHandle, OutlivingTheObservedObjectIsSafe) {
    Recorder recorder;
    Observation handle;
    {
        Movie movie;
        // Declared after movie, so it is destroyed first and produces the single nil report.
        Track track; // dies first: the path becomes nil; then the root dies silently
        track.setName("t");
        movie.setTrack(&track);
        handle = observe(&movie, "track.name", ObservingOption::Old | ObservingOption::New, recorder.callback());
    }
    // The root's death does not end the handle; it stays active until cancelled.
    EXPECT_TRUE(handle.isActive());
    handle.cancel();
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldValue.toString(), "t");
    EXPECT_FALSE(recorder.changes[0].newValue.isValid());
}

TEST(ObservationThreads, CallbacksRunOnTheChangingThread) {
    Movie movie;
    QThread* callbackThread = nullptr;
    Observation handle = observe(&movie, "frameCount", ObservingOption::New,
                                 [&](const Change&) { callbackThread = QThread::currentThread(); });
    QThread* workerThread = nullptr;
    std::thread worker([&] {
        workerThread = QThread::currentThread();
        // The callback runs synchronously on the worker that changed the value.
        movie.setFrameCount(9);
    });
    worker.join();
    EXPECT_NE(callbackThread, nullptr);
    EXPECT_EQ(callbackThread, workerThread);
    EXPECT_NE(callbackThread, QThread::currentThread());
}

TEST(ObservationThreads, CancellingWhileAWorkerChangesThePath) {
    Movie movie;
    Track a, b;
    a.setName("a");
    b.setName("b");
    movie.setTrack(&a);
    std::atomic<bool> running{true};
    std::atomic<int> reports{0};
    std::thread worker([&] {
        // Swaps the middle object repeatedly; running lets the main thread stop it early.
        for (int i = 0; running && i < 20000; ++i) {
            movie.setTrack(i % 2 ? &a : &b);
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Each handle is created and destroyed within one iteration while the worker swaps tracks.
        // Reports must only ever carry a real track name, never nil, and no observer may be left
        // on movie, a or b afterwards.
        Observation handle = observe(&movie, "track.name", ObservingOption::New, [&](const Change& change) {
            EXPECT_TRUE(change.newValue == QVariant("a") || change.newValue == QVariant("b"));
            ++reports;
        });
    }
    running = false;
    worker.join();
    EXPECT_FALSE(movie.hasKeyObservers("track"));
    EXPECT_FALSE(a.hasKeyObservers("name"));
    EXPECT_FALSE(b.hasKeyObservers("name"));
}
