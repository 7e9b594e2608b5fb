// The shared list under the thumbnail table: every edit gives what a plain vector gives, and
// copies taken before an edit keep their values whatever the original goes through.
#include "FWTSharedIntList.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#include <vector>

namespace {

struct Kept {
    FWTSharedIntList list;
    std::vector<int> values;
};

TEST(FWTSharedIntList, RandomEditsMatchAPlainVectorAndLeaveEarlierCopiesAlone) {
    std::mt19937 rng(11);
    FWTSharedIntList list;
    std::vector<int> reference;
    std::vector<Kept> kept;
    const auto pick = [&](int bound) { return bound <= 0 ? 0 : int(rng() % unsigned(bound)); };
    for (int step = 0; step < 4000; ++step) {
        const int n = int(reference.size());
        switch (rng() % 9) {
        case 0: { // a run inserted anywhere, sometimes longer than a chunk
            const int at = pick(n + 1), count = 1 + pick(rng() % 8 ? 5 : 700), value = pick(1000);
            list.insert(at, count, value);
            reference.insert(reference.begin() + at, size_t(count), value);
            break;
        }
        case 1: { // distinct values inserted
            const int at = pick(n + 1);
            std::vector<int> values(size_t(1 + pick(40)));
            for (int& v : values)
                v = pick(1000);
            list.insert(at, values);
            reference.insert(reference.begin() + at, values.begin(), values.end());
            break;
        }
        case 2: { // a range erased, sometimes past the end
            const int at = pick(n), count = 1 + pick(rng() % 4 ? 10 : 600);
            list.erase(at, count);
            if (at < n)
                reference.erase(reference.begin() + at, reference.begin() + std::min(n, at + count));
            break;
        }
        case 3:
            if (n > 0) {
                const int at = pick(n), value = pick(1000);
                list.set(at, value);
                reference[size_t(at)] = value;
            }
            break;
        case 4:
            list.append(step);
            reference.push_back(step);
            list.prepend(-step);
            reference.insert(reference.begin(), -step);
            break;
        case 5:
            EXPECT_EQ(list.takeFirst(), reference.empty() ? -1 : reference.front());
            if (!reference.empty())
                reference.erase(reference.begin());
            break;
        case 6: {
            const int from = pick(1000);
            list.transformValues([&](int v) { return v >= from ? v + 3 : v; });
            for (int& v : reference)
                if (v >= from)
                    v += 3;
            break;
        }
        case 7: {
            const int low = pick(1000), high = low + pick(60);
            const auto inside = [&](int v) { return v >= low && v < high; };
            const int removed = list.removeIf(inside);
            const auto end = std::remove_if(reference.begin(), reference.end(), inside);
            EXPECT_EQ(removed, int(reference.end() - end));
            reference.erase(end, reference.end());
            break;
        }
        case 8:
            kept.push_back({list, reference});
            break;
        }
        ASSERT_EQ(list.size(), int(reference.size())) << "step " << step;
        if (step % 50 == 0 || list.size() < 20) {
            ASSERT_EQ(list.toVector(), reference) << "step " << step;
            if (!reference.empty()) {
                const int i = pick(n > 0 ? int(reference.size()) : 1);
                ASSERT_EQ(list.at(i), reference[size_t(i)]);
                const int value = reference[size_t(i)];
                ASSERT_EQ(list.indexOf(value),
                          int(std::find(reference.begin(), reference.end(), value) - reference.begin()));
                const int count = pick(50);
                const auto slice = list.slice(i, count);
                ASSERT_EQ(slice, std::vector<int>(reference.begin() + i,
                                                  reference.begin() + std::min<int>(int(reference.size()), i + count)));
            }
        }
    }
    EXPECT_EQ(list.toVector(), reference);
    ASSERT_FALSE(kept.empty());
    for (const Kept& k : kept)
        EXPECT_EQ(k.list.toVector(), k.values);
}

TEST(FWTSharedIntList, ACopySharesItsStorageUntilAnEditAndASameValueWriteKeepsItShared) {
    FWTSharedIntList list(1000, -1);
    FWTSharedIntList copy = list;
    EXPECT_TRUE(copy.sharesStorageWith(list));
    list.set(500, -1);
    EXPECT_TRUE(copy.sharesStorageWith(list)) << "writing the value already there copies nothing";
    EXPECT_FALSE(list.transformValues([](int v) { return v >= 0 ? v + 1 : v; }));
    EXPECT_TRUE(copy.sharesStorageWith(list)) << "a shift that changes nothing copies nothing";
    list.set(500, 7);
    EXPECT_FALSE(copy.sharesStorageWith(list));
    EXPECT_EQ(copy.at(500), -1);
    EXPECT_EQ(list.at(500), 7);
    EXPECT_FALSE(copy == list);
    copy.set(500, 7);
    EXPECT_TRUE(copy == list) << "equal by values";

    FWTSharedIntList empty;
    EXPECT_EQ(empty.takeFirst(), -1);
    EXPECT_EQ(empty.indexOf(3), -1);
    empty.erase(0, 3);
    empty.insert(2, 1, 9); // beyond the end: refused
    EXPECT_TRUE(empty.isEmpty());
}

// The heap a series of undo points keeps: before each edit a copy of the list is kept, as the
// thumbnail table's snapshots are (heap bytes in use per step).
template <typename Edit>
double keptPerStep(int count, Edit edit) {
    constexpr int steps = 300;
    FWTSharedIntList list(count, -1);
    std::vector<FWTSharedIntList> kept;
    kept.reserve(steps);
    const size_t before = ::mallinfo2().uordblks;
    for (int i = 0; i < steps; ++i) {
        kept.push_back(list);
        edit(list, i);
    }
    return (double(::mallinfo2().uordblks) - double(before)) / steps;
}

TEST(FWTSharedIntList, AppendsKeptByUndoPointsCostNoMoreThanWritesToALeafAsLarge) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator does not keep glibc's heap figures";
#endif
    // The appends grow the last leaf from 32 values to 64, where it splits, while the writes
    // copy leaves of 32 in the middle; each step also copies the branches above the leaf. A
    // copied leaf that then grows must not keep the doubled capacity its growth would give it
    // (that would cost about 1.3 times the writes).
    const int count = 78 * 256 + 106;
    const double appended = keptPerStep(count, [](FWTSharedIntList& list, int i) { list.append(i); });
    const double written = keptPerStep(count, [](FWTSharedIntList& list, int i) { list.set(1000, i); });
    EXPECT_GT(written, 128) << "each write keeps a copy of a leaf of 32 values";
    EXPECT_LT(appended, written * 1.2) << appended << " bytes per append against " << written << " per write";
}

// What an undo point keeps for one edit must not follow the length of the list: a time lapse
// appends a frame a second for hours, each an undo point. Ten times the values may add one
// level to the tree, not ten times the bytes.
TEST(FWTSharedIntList, WhatAnUndoPointKeepsForAnEditBarelyGrowsWithTheLength) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator does not keep glibc's heap figures";
#endif
    struct Case {
        const char* name;
        void (*edit)(FWTSharedIntList&, int);
    };
    const Case cases[] = {
        {"append", [](FWTSharedIntList& list, int i) { list.append(i); }},
        {"write in the middle", [](FWTSharedIntList& list, int i) { list.set(list.size() / 2, i); }},
        {"insert in the middle", [](FWTSharedIntList& list, int i) { list.insert(list.size() / 2, 1, i); }},
        {"take the first", [](FWTSharedIntList& list, int) { list.takeFirst(); }},
    };
    for (const Case& c : cases) {
        const double shortList = keptPerStep(20'000, c.edit);
        const double longList = keptPerStep(200'000, c.edit);
        EXPECT_GT(shortList, 0) << c.name;
        EXPECT_LT(longList, shortList * 1.5)
            << c.name << ": " << longList << " bytes per step at 200 000 values against " << shortList << " at 20 000";
        EXPECT_LT(longList, 2048) << c.name;
    }
}

} // namespace
