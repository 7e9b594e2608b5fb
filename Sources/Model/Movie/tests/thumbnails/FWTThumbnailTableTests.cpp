// The thumbnail bookkeeping on its own: request order and grouping, and the upkeep of the
// index table and the pending requests when frames are inserted, removed or moved.
#include "FWTThumbnailTable.h"

#include "DXImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns the pending requests in the order takeNextRequest hands them out, as a vector the
// assertions compare against.
std::vector<int> requests(const FWTThumbnailTable& table) { return table.requests(); }

// Builds a shared list holding the values in order by inserting them all at position 0 of an empty
// list; the upkeep cases feed restore with it.
FWTSharedIntList listOf(const std::vector<int>& values) {
    FWTSharedIntList list;
    list.insert(0, values);
    return list;
}

// A table of `count` entries where entry i points at store position i (all present), and
// no request pending.
FWTThumbnailTable filledTable(int count) {
    FWTThumbnailTable table;
    table.resetEntries(count);
    for (int i = 0; i < count; ++i) {
        table.setEntry(i, table.appendImage(std::make_shared<DXImage>(QSizeF(96, 54))));
        // resetEntries scheduled every entry, 0 to count-1, so taking one request per loop pass
        // leaves none pending by the end.
        table.takeNextRequest();
    }
    return table;
}

TEST(FWTThumbnailTable, RequestsJoinTheEndAndARepeatedOneJumpsToTheHead) {
    FWTThumbnailTable table;
    for (int i : {4, 7, 2, 9})
        table.schedule(i);
    EXPECT_EQ(requests(table), (std::vector<int>{4, 7, 2, 9}));
    // 2 was third in {4, 7, 2, 9}; asking again lifts it to the head and the others keep their
    // order behind it.
    table.schedule(2);
    EXPECT_EQ(requests(table), (std::vector<int>{2, 4, 7, 9})) << "asked twice: to the head, not twice in the list";
    table.schedule(2);
    EXPECT_EQ(requests(table), (std::vector<int>{2, 4, 7, 9}));
    table.schedule(-1);
    EXPECT_EQ(requests(table), (std::vector<int>{2, 4, 7, 9})) << "a negative index is never a request";

    EXPECT_EQ(table.takeNextRequest(), 2);
    EXPECT_FALSE(table.isPending(2));
    // requeue appends at the tail, unlike schedule: after 2 was taken the list is {4, 7, 9}, so 2
    // lands last.
    table.requeue(2);
    EXPECT_EQ(requests(table), (std::vector<int>{4, 7, 9, 2})) << "an interrupted request goes to the end";
    table.requeue(7);
    EXPECT_EQ(requests(table), (std::vector<int>{4, 7, 9, 2})) << "still pending: not put back twice";
    for (int expected : {4, 7, 9, 2})
        EXPECT_EQ(table.takeNextRequest(), expected);
    // An empty request list answers -1 rather than failing.
    EXPECT_EQ(table.takeNextRequest(), -1);
    EXPECT_FALSE(table.hasRequests());
}

TEST(FWTThumbnailTable, GroupingPutsTheRequestsOfADrawingPassBeforeAllOthers) {
    FWTThumbnailTable table;
    for (int i : {10, 11, 12})
        table.schedule(i);
    // While grouping, schedule collects into a separate list instead of the request list, and a
    // request still pending is pulled out of the request list into it.
    table.beginGrouping();
    EXPECT_TRUE(table.isGrouping());
    table.schedule(5);  // new
    table.schedule(11); // pending: taken out of the request list into the grouping list
    table.schedule(6);
    table.schedule(5); // already collected: stays where it is
    EXPECT_EQ(requests(table), (std::vector<int>{10, 12})) << "collected requests wait aside";
    EXPECT_EQ(table.groupedRequests(), (std::vector<int>{5, 11, 6}));
    // endGrouping puts the collected list, in collection order, ahead of the remaining requests:
    // {5, 11, 6} then {10, 12}.
    table.endGrouping();
    EXPECT_FALSE(table.isGrouping());
    EXPECT_EQ(requests(table), (std::vector<int>{5, 11, 6, 10, 12}));
    EXPECT_TRUE(table.groupedRequests().empty());

    // A request put back by the render thread while grouping is not duplicated by endGrouping.
    table.beginGrouping();
    table.schedule(12);
    // 12 is pending in the grouping list, so requeue leaves it there; endGrouping then puts it
    // ahead of {5, 11, 6, 10}.
    table.requeue(12);
    table.endGrouping();
    EXPECT_EQ(requests(table), (std::vector<int>{12, 5, 11, 6, 10}));
}

TEST(FWTThumbnailTable, LookupsAnswerOnlyStoredImagesInsideTheTable) {
    FWTThumbnailTable table = filledTable(3);
    EXPECT_NE(table.imageAt(0), nullptr);
    EXPECT_EQ(table.imageAt(3), nullptr);
    EXPECT_EQ(table.imageAt(-1), nullptr);
    // The store holds only the 3 images of filledTable, so store position 17 names no image and
    // the entry keeps its 1.
    table.setEntry(1, 17); // outside the store: refused
    EXPECT_EQ(table.entryAt(1), 1);
    table.setEntry(5, 0); // outside the table: refused
    EXPECT_EQ(table.entryCount(), 3);
    // extendTo takes the last index to hold, not a count: 5 grows the 3 entries to 6, each new one
    // -1.
    table.extendTo(5);
    EXPECT_EQ(table.entries(), (std::vector<int>{0, 1, 2, -1, -1, -1}));
    EXPECT_FALSE(table.hasRequests()) << "extending schedules nothing";
}

// One parameterised case: the table and pending list to restore, the edit, and what both must be
// afterwards; every before-table uses store positions 0 to its length minus 1.
struct UpkeepCase {
    const char* name;
    std::vector<int> entries; // before
    std::vector<int> pending; // before, in order
    std::function<void(FWTThumbnailTable&)> edit;
    std::vector<int> entriesAfter;
    std::vector<int> pendingAfter;
};

// Makes gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const UpkeepCase& c, std::ostream* os) { *os << c.name; }

class FWTThumbnailTableUpkeep : public ::testing::TestWithParam<UpkeepCase> {};

TEST_P(FWTThumbnailTableUpkeep, KeepsEntriesAndRequestsInStepWithTheFrames) {
    const UpkeepCase& c = GetParam();
    FWTThumbnailTable table;
    // One store image per before-entry, so each store position in c.entries names a stored image
    // when restore puts the table back.
    for (size_t i = 0; i < c.entries.size(); ++i)
        table.appendImage(std::make_shared<DXImage>(QSizeF(1, 1)));
    table.restore(listOf(c.entries), listOf(c.pending));
    // Taken after restore, so only the edit itself is measured.
    const uint64_t generation = table.generation();

    c.edit(table);

    EXPECT_EQ(table.entries(), c.entriesAfter);
    EXPECT_EQ(requests(table), c.pendingAfter);
    for (int p : c.pendingAfter)
        EXPECT_TRUE(table.isPending(p)) << p;
    // Compared with the before-table, not entriesAfter: cases whose edit leaves the entries as
    // they were check no generation change.
    if (table.entries() != c.entries) {
        EXPECT_NE(table.generation(), generation) << "a render begun before the edit must not enter its image";
    }
}

const auto insert = [](int start, int count) { return [=](FWTThumbnailTable& t) { t.insertEntries(start, count); }; };
const auto remove = [](int start, int count) { return [=](FWTThumbnailTable& t) { t.removeEntries(start, count); }; };
const auto move = [](int first, int last, int point, bool dup) {
    return [=](FWTThumbnailTable& t) { t.moveEntries(first, last, point, dup); };
};

// Worked case, remove 2 at 1: entries 1 and 2 go, leaving {0, 3, 4}; pending 1 and 2 are dropped,
// 4 moves down to 2 and 3 to 1, so {4, 1, 2, 0, 3} becomes {2, 0, 1}. In move forward, frames 2…3
// are indices 1 and 2; they land before the entry that stood at position 5, giving {0, 3, 4, 1, 2,
// 5}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FWTThumbnailTableUpkeep,
    ::testing::Values(
        // Inserting 3 frames at position 2 moves pending requests 2 and up by 3, schedules 2, 3, 4.
        UpkeepCase{
            "insert 3 at 2", {0, 1, 2, 3, 4}, {4, 1, 2}, insert(2, 3), {0, 1, -1, -1, -1, 2, 3, 4}, {7, 1, 5, 2, 3, 4}},
        UpkeepCase{"insert at the end", {0, 1}, {}, insert(2, 1), {0, 1, -1}, {2}},
        UpkeepCase{"insert past a short table pads it", {0}, {}, insert(3, 1), {0, -1, -1, -1}, {3}},
        UpkeepCase{"insert of nothing", {0, 1}, {1}, insert(1, 0), {0, 1}, {1}},
        UpkeepCase{"insert at a negative start", {0, 1}, {1}, insert(-1, 2), {0, 1}, {1}},
        // Removing drops the pending requests inside, moves later ones down.
        UpkeepCase{"remove 2 at 1", {0, 1, 2, 3, 4}, {4, 1, 2, 0, 3}, remove(1, 2), {0, 3, 4}, {2, 0, 1}},
        UpkeepCase{"remove past the end is cut to it", {0, 1, 2, 3}, {3, 0}, remove(2, 10), {0, 1}, {0}},
        UpkeepCase{"remove outside the table does nothing", {0, 1}, {1}, remove(2, 1), {0, 1}, {1}},
        UpkeepCase{"remove at a negative start does nothing", {0, 1}, {1}, remove(-1, 1), {0, 1}, {1}},
        // Moves (frames from 1, point a position): frames 2…3 to position 5 of 6.
        UpkeepCase{"move forward", {0, 1, 2, 3, 4, 5}, {3}, move(2, 3, 5, false), {0, 3, 4, 1, 2, 5}, {3}},
        UpkeepCase{"move backward", {0, 1, 2, 3, 4, 5}, {}, move(5, 6, 1, false), {0, 4, 5, 1, 2, 3}, {}},
        UpkeepCase{"move to the very end", {0, 1, 2, 3}, {}, move(1, 2, 4, false), {2, 3, 0, 1}, {}},
        UpkeepCase{"move to the start", {0, 1, 2, 3}, {}, move(3, 4, 0, false), {2, 3, 0, 1}, {}},
        UpkeepCase{"duplicate forward", {0, 1, 2, 3}, {}, move(1, 2, 3, true), {0, 1, 2, 0, 1, 3}, {}},
        UpkeepCase{"duplicate backward", {0, 1, 2, 3}, {}, move(3, 3, 0, true), {2, 0, 1, 2, 3}, {}},
        UpkeepCase{"move beyond a short table pads it", {0, 1}, {}, move(1, 1, 4, false), {1, -1, -1, 0}, {}},
        UpkeepCase{"move of an empty range does nothing", {0, 1, 2}, {}, move(3, 2, 0, false), {0, 1, 2}, {}},
        UpkeepCase{"clear", {0, 1, 2}, {2, 0}, [](FWTThumbnailTable& t) { t.clear(); }, {}, {}},
        UpkeepCase{"reschedule after reversing",
                   {0, 1, 2, 3},
                   {0},
                   [](FWTThumbnailTable& t) { t.scheduleRange(1, 2); },
                   {0, 1, 2, 3},
                   {0, 1, 2}}),
    [](const ::testing::TestParamInfo<UpkeepCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes an underscore: "insert 3 at 2" becomes insert_3_at_2.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FWTThumbnailTable, UpkeepShiftsTheRequestsCollectedWhileGrouping) {
    FWTThumbnailTable table;
    // resetEntries schedules all six entries; they are drained so that only the requests scheduled
    // while grouping remain.
    table.resetEntries(6);
    while (table.hasRequests())
        table.takeNextRequest();
    table.beginGrouping();
    for (int i : {1, 3, 5})
        table.schedule(i);
    // The collected 3 and 5 move up by 2 to 5 and 7 while 1 stays; the new entries 2 and 3 join
    // the grouping list after them.
    table.insertEntries(2, 2); // schedules 2 and 3 into the grouping list too
    EXPECT_EQ(table.groupedRequests(), (std::vector<int>{1, 5, 7, 2, 3}));
    table.removeEntries(4, 2); // drops 5 (was 3), moves 7 down to 5
    EXPECT_EQ(table.groupedRequests(), (std::vector<int>{1, 5, 2, 3}));
    table.endGrouping();
    EXPECT_EQ(requests(table), (std::vector<int>{1, 5, 2, 3}));
}

TEST(FWTThumbnailTable, ResetFillsEveryEntryAsMissingAndSchedulesEach) {
    FWTThumbnailTable table = filledTable(2);
    // 7 lies beyond the two entries, yet schedule accepts it, and the reset below keeps it at the
    // head.
    table.schedule(7);
    table.resetEntries(4);
    EXPECT_EQ(table.entries(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(requests(table), (std::vector<int>{7, 0, 1, 2, 3})) << "earlier requests stay first";
    EXPECT_EQ(table.imageCount(), 2) << "the store is never shrunk";
}

TEST(FWTThumbnailTable, UndoSnapshotsRestoreTheTableAndRequestsIntoTheSameStore) {
    FWTThumbnailTable table = filledTable(4);
    table.schedule(2);
    table.schedule(0);
    const FWTSharedIntList savedTable = table.indexTableSnapshot();
    const FWTSharedIntList savedRequests = table.requestsSnapshot();
    const auto image = table.imageAt(3);

    // Each of these three lines changes the table, the requests or the store after the snapshots
    // were taken.
    table.removeEntries(0, 3);
    table.insertEntries(0, 5);
    table.appendImage(nullptr);
    EXPECT_EQ(savedTable.toVector(), (std::vector<int>{0, 1, 2, 3})) << "a snapshot never changes with the table";
    EXPECT_EQ(savedRequests.toVector(), (std::vector<int>{2, 0}));
    table.restore(savedTable, savedRequests);

    EXPECT_EQ(table.entries(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(requests(table), (std::vector<int>{2, 0}));
    EXPECT_TRUE(table.isPending(2));
    // Index 4 was scheduled by the insertEntries(0, 5) being undone.
    EXPECT_FALSE(table.isPending(4)) << "requests of the undone edit are no longer pending";
    EXPECT_EQ(table.imageAt(3), image) << "restored entries point into the store, which kept its images";
}

// An undo point of a long track keeps the table and the requests without copying them; the
// edit after it leaves the snapshot as it was.
TEST(FWTThumbnailTable, SnapshotsOfALongTableShareItsStorage) {
    FWTThumbnailTable table;
    table.resetEntries(10000);
    const FWTSharedIntList entries = table.indexTableSnapshot();
    const FWTSharedIntList pending = table.requestsSnapshot();
    // Two snapshots of the unchanged table share one storage, as do the two request lists.
    EXPECT_TRUE(entries.sharesStorageWith(table.indexTableSnapshot()));
    EXPECT_TRUE(pending.sharesStorageWith(table.requestsSnapshot()));

    // Inserting one entry past the last schedules index 10000 at the tail and detaches the table
    // from the snapshot taken before.
    table.insertEntries(10000, 1);
    EXPECT_FALSE(entries.sharesStorageWith(table.indexTableSnapshot()));
    EXPECT_EQ(entries.size(), 10000);
    EXPECT_EQ(table.entryCount(), 10001);
    EXPECT_EQ(pending.size(), 10000);
    EXPECT_EQ(requests(table).back(), 10000);
}

} // namespace
