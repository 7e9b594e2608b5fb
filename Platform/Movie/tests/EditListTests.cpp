// The persistent edit list against a plain vector model, and its sharing.
#include "EditList.h"

#include <gtest/gtest.h>

#include <random>

using namespace moviekit;

namespace {

// Equal movie and media scales, so at rate 1 one movie unit is one media unit.
const EditScales kSame{600, 600};

// What plays at each unit of time: the media time, or -1 in an empty segment.
std::vector<TimeValue> timeline(const EditList& list, const EditScales& scales = kSame) {
    std::vector<TimeValue> out;
    list.forEach([&](const Edit& e, TimeValue) {
        for (TimeValue i = 0; i < e.duration; ++i) {
            // The offset goes through rate and scales: at half speed and equal scales, unit 10 of
            // an edit plays media 5 past its start.
            out.push_back(e.isEmpty() ? -1 : e.mediaTime + mediaUnitsForMovieUnits(i, e.rate, scales));
        }
    });
    return out;
}

} // namespace

TEST(EditList, InsertRemoveAndSliceSplitEditsInside) {
    // Edits are written as duration, media time, rate.
    EditList list = EditList::fromEdits({{300, 0, FixedOne}});
    // Insert two units of media 1000 into the middle of the edit: it splits in two.
    const EditList inserted = list.inserted(100, EditList::fromEdits({{2, 1000, FixedOne}}), kSame);
    ASSERT_EQ(inserted.count(), 3u);
    EXPECT_EQ(inserted.edits()[0], (Edit{100, 0, FixedOne}));
    EXPECT_EQ(inserted.edits()[1], (Edit{2, 1000, FixedOne}));
    // The tail resumes at media 100, the split point's distance into an edit that began at media
    // 0.
    EXPECT_EQ(inserted.edits()[2], (Edit{200, 100, FixedOne}));
    EXPECT_EQ(inserted.duration(), 302);
    // Removing across edit borders keeps the outer parts.
    const EditList removed = inserted.removed(50, 100, kSame);
    EXPECT_EQ(removed.duration(), 202);
    EXPECT_EQ(removed.edits(), (std::vector<Edit>{{50, 0, FixedOne}, {152, 148, FixedOne}}));
    // The slice [99, 103) takes the first edit's last unit, both inserted units and the tail's
    // first unit.
    EXPECT_EQ(inserted.slice(99, 4, kSame).edits(),
              (std::vector<Edit>{{1, 99, FixedOne}, {2, 1000, FixedOne}, {1, 100, FixedOne}}));
    // The original lists are untouched.
    EXPECT_EQ(list.edits(), (std::vector<Edit>{{300, 0, FixedOne}}));
    EXPECT_EQ(inserted.count(), 3u);
    // find() answers the edit and where it starts.
    Edit e;
    TimeValue start = -1;
    // 101 lies in the inserted edit, which spans [100, 102).
    ASSERT_TRUE(inserted.find(101, &e, &start));
    EXPECT_EQ(e.mediaTime, 1000);
    EXPECT_EQ(start, 100);
    // 302 equals the duration, one past the last unit, so the end is outside just as −1 is.
    EXPECT_FALSE(inserted.find(302, &e, &start));
    EXPECT_FALSE(inserted.find(-1, &e, &start));
}

TEST(EditList, SplitsMapMediaTimeThroughScalesAndRates) {
    // A sound edit: movie at 600, media at 44100; and one at half speed.
    const EditScales sound{600, 44100};
    EditList list = EditList::fromEdits({{600, 0, FixedOne}});
    // Half of 600 movie units is half a second: 22050 units at 44100.
    EXPECT_EQ(list.slice(300, 300, sound).edits().front().mediaTime, 22050);
    EditList slow = EditList::fromEdits({{600, 0, FixedOne / 2}});
    // At half speed, 300 movie units cover 150 media units.
    EXPECT_EQ(slow.slice(300, 300, kSame).edits().front().mediaTime, 150);
}

TEST(EditList, NormalizedMergesOnlyWhatContinues) {
    const EditList list = EditList::fromEdits({{100, 0, FixedOne},
                                               {100, 100, FixedOne}, // continues
                                               {100, 100, FixedOne}, // repeats: kept apart
                                               {50, -1, FixedOne},
                                               {50, -1, FixedOne}, // empty after empty
                                               {100, 200, FixedOne * 2}});
    // An edit merges only when it starts where the one before ends in media at the same rate, or
    // when two empty edits meet; the repeat starts back at 100 and the last edit follows an empty
    // one at another rate.
    EXPECT_EQ(
        list.normalized(kSame),
        (std::vector<Edit>{{200, 0, FixedOne}, {100, 100, FixedOne}, {100, -1, FixedOne}, {100, 200, FixedOne * 2}}));
    // Merging must not change what plays at any unit.
    EXPECT_EQ(timeline(EditList::fromEdits(list.normalized(kSame))), timeline(list));
}

TEST(EditList, RandomEditsMatchAPlainModelAndOldVersionsStayIntact) {
    // With a fixed seed every run draws the same 400 operations.
    std::mt19937 random(20240601);
    std::vector<TimeValue> model; // media time per unit
    EditList list;
    std::vector<std::pair<EditList, std::vector<TimeValue>>> versions;
    for (int step = 0; step < 400; ++step) {
        const TimeValue length = TimeValue(model.size());
        const int op = int(random() % 4);
        // Inserts on half the draws, and always while empty, so removing and self-insertion have
        // units to work on.
        if (op <= 1 || length == 0) {
            const TimeValue at = length ? TimeValue(random() % (length + 1)) : 0;
            const TimeValue duration = 1 + random() % 5;
            // A third of the inserted pieces are empty, held in the model as −1 per unit.
            const TimeValue media = (random() % 3 == 0) ? -1 : TimeValue(random() % 1000);
            list = list.inserted(at, EditList::fromEdits({{duration, media, FixedOne}}), kSame);
            std::vector<TimeValue> piece;
            for (TimeValue i = 0; i < duration; ++i) {
                piece.push_back(media < 0 ? -1 : media + i);
            }
            model.insert(model.begin() + at, piece.begin(), piece.end());
        } else if (op == 2) {
            const TimeValue at = TimeValue(random() % length);
            const TimeValue duration = 1 + random() % 6;
            list = list.removed(at, duration, kSame);
            // The removal may run past the end; the model clamps to the length and the list must
            // cut the same units.
            model.erase(model.begin() + at, model.begin() + std::min<TimeValue>(length, at + duration));
        } else {
            // Insert a slice of the list into itself, as pasting frames within a track does.
            const TimeValue at = TimeValue(random() % length);
            // The slice length is from 1 to the smaller of 8 and the units left after `at`, so it
            // stays inside the list.
            const TimeValue duration = 1 + TimeValue(random() % std::min<TimeValue>(8, length - at));
            const TimeValue to = TimeValue(random() % (length + 1));
            // The slice comes from the current list before the assignment replaces it.
            list = list.inserted(to, list.slice(at, duration, kSame), kSame);
            const std::vector<TimeValue> piece(model.begin() + at, model.begin() + at + duration);
            model.insert(model.begin() + to, piece.begin(), piece.end());
        }
        ASSERT_EQ(timeline(list), model) << "step " << step;
        ASSERT_EQ(list.duration(), TimeValue(model.size()));
        // Every 50th list is kept with its model, to check at the end that later edits left it
        // unchanged.
        if (step % 50 == 0) {
            versions.push_back({list, model});
        }
    }
    for (const auto& [old, oldModel] : versions) {
        EXPECT_EQ(timeline(old), oldModel);
    }
}

TEST(EditList, FromEditsDropsEmptyDurationsAndBuildsLargeListsBalanced) {
    std::vector<Edit> edits;
    for (int i = 0; i < 100000; ++i) {
        edits.push_back({100, TimeValue(i) * 100, FixedOne});
    }
    // A zero-duration edit is dropped, so the count stays 100000.
    edits.push_back({0, 5, FixedOne});
    const EditList list = EditList::fromEdits(edits);
    EXPECT_EQ(list.count(), 100000u);
    EXPECT_EQ(list.duration(), 10000000);
    Edit e;
    // 5555555 lies in edit 55555, whose movie and media times both start at 5555500.
    ASSERT_TRUE(list.find(5555555, &e, nullptr));
    EXPECT_EQ(e.mediaTime, 5555500);
    // Each edit continues the previous one's media, so all 100000 merge into one.
    EXPECT_EQ(list.normalized(kSame).size(), 1u);
}
