// The timeline's arrow keys and the validation of the marker menu items.
#include "FWTTimelineViewTestSupport.h"

#include "MenuItem.h"

#include <QKeyEvent>
#include <QTest>

using namespace fwtimelinetest;

namespace {

class TimelineKeys : public ::testing::Test {
protected:
    void SetUp() override {
        doc.capture(60);
        doc.movie.deselect();
        view.setStopMotionMovie(&doc.movie);
    }
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return view.processKeyDownEvent(&event);
    }
    bool enabled(int tag) {
        platform::MenuItem item(QStringLiteral("item"));
        item.setTag(tag);
        return view.validateMenuItem(&item);
    }

    MagnificationDefaults defaults{false, 1.0};
    Document doc{25};
    FWTTimelineView view;
};

} // namespace

TEST_F(TimelineKeys, TheArrowsStepFramesSecondsAndTheSelection) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int frameView;
        int selectionStart;
        int selectionEnd;
    };
    // From frame 30 selected alone: a step selects the new frame, Shift extends, Alt steps a
    // second (25 frames).
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 31, 31, 31},
        {Qt::Key_Left, Qt::NoModifier, 29, 29, 29},
        {Qt::Key_Right, Qt::KeypadModifier, 31, 31, 31},
        {Qt::Key_Right, Qt::AltModifier, 55, 55, 55},
        {Qt::Key_Left, Qt::AltModifier, 5, 5, 5},
        {Qt::Key_Right, Qt::ShiftModifier, 31, 30, 31},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::KeypadModifier, 29, 29, 30},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier, 55, 30, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        doc.movie.setFrameView(30);
        doc.movie.setSelectionStart(30);
        doc.movie.setSelectionEnd(30);
        EXPECT_TRUE(press(c.key, c.modifiers));
        EXPECT_EQ(doc.movie.frameView(), c.frameView);
        EXPECT_EQ(doc.movie.selectionStart(), c.selectionStart);
        EXPECT_EQ(doc.movie.selectionEnd(), c.selectionEnd);
    }
    // Key events reaching the view itself, with and without the keypad flag.
    doc.movie.setFrameView(30);
    QTest::keyClick(&view, Qt::Key_Right, Qt::KeypadModifier);
    EXPECT_EQ(doc.movie.frameView(), 31);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(doc.movie.frameView(), 30);
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(doc.movie.frameView(), 5);

    // Every other key goes on to the window's shortcuts, and nothing moves.
    doc.movie.setFrameView(30);
    EXPECT_FALSE(press(Qt::Key_Up, Qt::NoModifier));
    EXPECT_FALSE(press(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    EXPECT_FALSE(press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    EXPECT_EQ(doc.movie.frameView(), 30);
}

TEST_F(TimelineKeys, MarkerItemsFollowTheMarkerBeforeTheCutPoint) {
    doc.addMarker(10, 20, QStringLiteral("Walk"), 2);
    struct Case {
        int cutPoint;
        bool markerThere;
    };
    // Frames 11 … 20 carry the marker; cut point c looks at frame c (frame 1 below 1).
    const Case cases[] = {{0, false}, {10, false}, {11, true}, {20, true}, {21, false}, {60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutPoint);
        doc.movie.setCutPoint(c.cutPoint);
        EXPECT_EQ(enabled(4501), !c.markerThere);
        EXPECT_EQ(enabled(4502), c.markerThere);
        EXPECT_EQ(enabled(4503), c.markerThere);
        EXPECT_TRUE(enabled(4002));
    }
    // A hidden marker counts as none.
    QVariantList markers = doc.movie.markersArray();
    QVariantMap m = markers.first().toMap();
    m.insert(FWTMarkerVisibleInTimelineKey, false);
    markers[0] = m;
    doc.movie.setMarkersArray(markers);
    doc.movie.setCutPoint(15);
    EXPECT_TRUE(enabled(4501));
    EXPECT_FALSE(enabled(4502));
}
