// Markers: the end-frame rule, creation, the sheet's confirm and cancel, editing and undo.
#include "FWTMovieTestSupport.h"

#include "FWTMarkerController.h"
#include "FWTMarkerSheet.h"
#include "FWTMovieConstants.h"

#include "NotificationCenter.h"

using namespace fwtest;

namespace {

// Records what the controller asks of the sheet instead of showing it, so tests can read the
// proposal and edit it.
class RecordingSheet : public FWTMarkerSheet {
public:
    // Stores the proposed content and texts. Each opening resets the refusal flag so a later
    // refusal is seen fresh.
    void openSheet(FWTMarkerController*, const QVariantMap& c, const Texts& t) override {
        content = c;
        texts = t;
        open = true;
        refused = false;
    }
    void closeSheet() override { open = false; }
    // Set by the controller when it refuses the range fields; the sheet then stays open.
    void setRangeFieldsRefused(bool r) override { refused = r; }

    QVariantMap content;
    Texts texts;
    bool open = false;
    bool refused = false;
};

// A 25 fps project with frames as its time unit, with undo and the controller wired to the movie.
class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        movie.setUsedMoviePreset(preset(64, 48, 25, {{FWTDocumentSettingIsTimeUnitFrames, true}}));
        movie.setUndoManager(&undo);
        movie.setMarkerController(&controller);
        // Undo groups open only where a test opens them, as add() does, so each add is one undo
        // step.
        undo.setGroupsByEvent(false);
        controller.setSheet(&sheet);
    }
    // Adds [start, end) through the sheet as the user would.
    bool add(int start, int end) {
        controller.addMarkerAtFrame(start + 1);
        QVariantMap c = sheet.content;
        c.insert("MarkerFrameEndString", QString::number(end));
        undo.beginUndoGrouping();
        const bool ok = controller.closeEditMarkerSheet(c);
        undo.endUndoGrouping();
        return ok;
    }
    // Start and end of every marker, in list order.
    QList<QPair<int, int>> ranges() const {
        QList<QPair<int, int>> r;
        for (const QVariant& m : movie.markersArray())
            r.append({m.toMap().value(FWTMarkerFrameStartKey).toInt(), m.toMap().value(FWTMarkerFrameEndKey).toInt()});
        return r;
    }

    FWTMovie movie;
    platform::UndoManager undo;
    FWTMarkerController controller{&movie};
    RecordingSheet sheet;
};

} // namespace

// Existing markers [20, 30) and [40, 45), end exclusive. A start inside one gives -1, and an end
// past the next marker's start is cut to it: 10..35 gives 20 and 30..60 gives 40. `omit` is an
// index left out of the check, so 25..50 omitting index 0 gives 40.
TEST_F(Markers, EndFrameRule) {
    movie.setMarkersArray({QVariantMap{{FWTMarkerFrameStartKey, 20}, {FWTMarkerFrameEndKey, 30}},
                           QVariantMap{{FWTMarkerFrameStartKey, 40}, {FWTMarkerFrameEndKey, 45}}});
    struct Case {
        int start, end, omit, result;
    } cases[] = {
        {10, 35, -1, 20}, {10, 15, -1, 15}, {20, 25, -1, -1}, {25, 50, -1, -1},
        {30, 60, -1, 40}, {25, 50, 0, 40},  {45, 50, -1, 50}, {0, 100, 1, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(controller.validatedEndFrame(c.start, c.end, c.omit), c.result) << c.start << ".." << c.end;
}

// Frame 10 gives start 9 and end 9 + 25 = 34, one second at 25 fps.
TEST_F(Markers, AddingProposesOneSecondCutAtTheNextMarker) {
    controller.addMarkerAtFrame(10);
    EXPECT_TRUE(sheet.open);
    EXPECT_EQ(sheet.content.value("MarkerFrameStartString").toString(), "9");
    EXPECT_EQ(sheet.content.value("MarkerFrameEndString").toString(), "34");
    EXPECT_EQ(sheet.content.value(FWTMarkerTextKey).toString(), "Marker 1");
    EXPECT_EQ(sheet.content.value(FWTMarkerColorKey).toInt(), 0);
    EXPECT_EQ(sheet.texts.unit, "Frames");
    int notified = 0;
    // The observation lives as long as this variable, so it counts only this test's notifications.
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTMarkersDidChangeNotification, &controller, [&](const platform::Notification&) { ++notified; });
    ASSERT_TRUE(controller.closeEditMarkerSheet(sheet.content));
    EXPECT_FALSE(sheet.open);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{9, 34}}));
    // After one marker the colour index moves on to 1 and the name counter to 2.
    EXPECT_EQ(movie.markers().value(FWTMarkersNextColorIndexKey).toInt(), 1);
    EXPECT_EQ(movie.markers().value(FWTMarkersCounterKey).toInt(), 2);
    const QVariantMap m = movie.markersArray().first().toMap();
    EXPECT_EQ(m.value(FWTMarkerVisibleInTimelineKey).toInt(), 1);
    EXPECT_EQ(m.value(FWTMarkerSpeakTextKey).toInt(), 1);

    movie.setMarkersArray({QVariantMap{{FWTMarkerFrameStartKey, 20}, {FWTMarkerFrameEndKey, 30}}});
    // Start 10, with one second reaching 35, is cut at the next marker's start, 20.
    controller.addMarkerAtFrame(11);
    EXPECT_EQ(sheet.content.value("MarkerFrameEndString").toString(), "20");
    // Start 24 lies inside [20, 30), so no end is valid and closing the sheet is refused.
    controller.addMarkerAtFrame(25);
    EXPECT_EQ(sheet.content.value("MarkerFrameEndString").toString(), "-1");
    EXPECT_FALSE(controller.closeEditMarkerSheet(sheet.content));
    EXPECT_TRUE(sheet.refused);
    EXPECT_TRUE(sheet.open);
}

// In time code at 25 fps, frame 25 is 00:00:01:00 and frame 50 is 00:00:02:00.
TEST_F(Markers, TimeCodeUnitsAndUnreadableText) {
    movie.setIsTimeUnitFrames(false);
    controller.addMarkerAtFrame(26);
    EXPECT_EQ(sheet.content.value("MarkerFrameStartString").toString(), "00:00:01:00");
    EXPECT_EQ(sheet.content.value("MarkerFrameEndString").toString(), "00:00:02:00");
    EXPECT_EQ(sheet.texts.unit, "HH:MM:SS:FF");
    QVariantMap bad = sheet.content;
    bad.insert("MarkerFrameEndString", "two seconds");
    // An unreadable end string is refused and stores nothing. The original content is then still
    // accepted.
    EXPECT_FALSE(controller.closeEditMarkerSheet(bad));
    EXPECT_TRUE(movie.markersArray().isEmpty());
    ASSERT_TRUE(controller.closeEditMarkerSheet(sheet.content));
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{25, 50}}));
}

// Eight markers with colour indexes 0 to 6 and then 0 again (i % 7). Names keep counting, to
// "Marker 8".
TEST_F(Markers, ColoursCycleThroughSeven) {
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(add(i * 10, i * 10 + 5)) << i;
    const QVariantList list = movie.markersArray();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list[i].toMap().value(FWTMarkerColorKey).toInt(), i % 7) << i;
    EXPECT_EQ(list[7].toMap().value(FWTMarkerTextKey).toString(), "Marker 8");
}

// With [0, 10) and [20, 30) present, ranges overlapping either or with end ≤ start are refused.
// The accepted 10..20 returns a non-empty marker, yet the final list shows the markers array
// unchanged.
TEST_F(Markers, CreationRefusesOverlapsAndKeepsOrder) {
    ASSERT_TRUE(add(20, 30));
    ASSERT_TRUE(add(0, 10));
    struct Case {
        int start, end;
        bool ok;
    } cases[] = {{20, 25, false}, {5, 15, false}, {15, 21, false}, {10, 20, true}, {30, 30, false}, {31, 30, false}};
    for (const Case& c : cases)
        EXPECT_EQ(controller.createNewMarkerAtStartFrame(c.start, c.end, true, true).isEmpty(), !c.ok)
            << c.start << ".." << c.end;
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{0, 10}, {20, 30}}));
}

// Each case reopens marker index 1. Refused edits are cancelled so the sheet is closed before the
// next case.
TEST_F(Markers, EditingHoldsTheRangeAndSorts) {
    ASSERT_TRUE(add(0, 10));
    ASSERT_TRUE(add(20, 30));
    const QVariantMap second = movie.markersArray()[1].toMap();
    struct Case {
        const char* start;
        const char* end;
        bool accepted;
    } cases[] = {
        {"5", "15", false},  // starts inside the first marker
        {"25", "22", false}, // ends before it starts
        {"25", "25", false}, // empty
        {"22", "28", true},  // within its own range
    };
    for (const Case& c : cases) {
        // The marker being edited is left out of the overlap check, so 22..28 inside its own old
        // range is accepted.
        controller.editMarkerWithDict(movie.markersArray()[1].toMap());
        QVariantMap content = sheet.content;
        content.insert("MarkerFrameStartString", c.start);
        content.insert("MarkerFrameEndString", c.end);
        EXPECT_EQ(controller.closeEditMarkerSheet(content), c.accepted) << c.start << ".." << c.end;
        if (!c.accepted)
            controller.cancelEditMarkerSheet();
    }
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{0, 10}, {22, 28}}));
    // Moving a marker before another sorts the list.
    controller.editMarkerWithDict(movie.markersArray()[1].toMap());
    QVariantMap content = sheet.content;
    content.insert("MarkerFrameStartString", "12");
    content.insert("MarkerFrameEndString", "18");
    content.insert(FWTMarkerTextKey, "moved");
    ASSERT_TRUE(controller.closeEditMarkerSheet(content));
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{0, 10}, {12, 18}}));
    // Looks up the marker covering frame 15, which must be the edited one with its new text.
    EXPECT_EQ(movie.markerForFrameAtIndex(15).value(FWTMarkerTextKey).toString(), "moved");
    Q_UNUSED(second)
}

// Editing the sheet's copy of the content and then cancelling must leave the movie's whole markers
// dictionary equal.
TEST_F(Markers, CancellingLeavesTheMarkerUnchanged) {
    ASSERT_TRUE(add(0, 10));
    const QVariantMap before = movie.markers();
    controller.editMarkerWithDict(movie.markersArray()[0].toMap());
    sheet.content.insert(FWTMarkerTextKey, "changed");
    controller.cancelEditMarkerSheet();
    EXPECT_EQ(movie.markers(), before);
    EXPECT_FALSE(sheet.open);
}

// Every change runs in its own undo group. Two undos step back the removal and then the second
// add, restoring counters as well as ranges.
TEST_F(Markers, UndoRestoresTheWholeDictionary) {
    ASSERT_TRUE(add(0, 10));
    const QVariantMap one = movie.markers();
    ASSERT_TRUE(add(20, 30));
    undo.beginUndoGrouping();
    controller.removeMarkerWithDict(movie.markersArray()[0].toMap());
    undo.endUndoGrouping();
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{20, 30}}));
    int notified = 0;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        FWTMarkersDidChangeNotification, &controller, [&](const platform::Notification&) { ++notified; });
    undo.undo();
    EXPECT_EQ(ranges(), (QList<QPair<int, int>>{{0, 10}, {20, 30}}));
    undo.undo();
    EXPECT_EQ(movie.markers(), one);
    EXPECT_EQ(movie.markers().value(FWTMarkersNextColorIndexKey).toInt(), 1);
    EXPECT_EQ(movie.markers().value(FWTMarkersCounterKey).toInt(), 2);
    // At least one notification for each undo.
    EXPECT_GE(notified, 2);
}
