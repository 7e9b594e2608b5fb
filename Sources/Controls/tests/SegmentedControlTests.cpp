/*
 * Checks that the equal-width control gives every segment the same width for the control's width,
 * lays out again on every resize, and selects the segment under a click.
 */
#include "FWTEqualWidthSegmentedControl.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One table row: the control's width, its segment count and the width every segment should end up
// with.
struct WidthCase {
    int width;
    int segments;
    qreal expected; // -1: widths unchanged
    friend void PrintTo(const WidthCase& c, std::ostream* os) {
        *os << c.width << " wide, " << c.segments << " segments";
    }
};

class EqualWidthSegments : public ::testing::TestWithParam<WidthCase> {};

TEST_P(EqualWidthSegments, FillTheControl) {
    const WidthCase& c = GetParam();
    FWTEqualWidthSegmentedControl control;
    control.setSegmentCount(c.segments);
    for (int i = 0; i < c.segments; ++i) {
        // Every segment starts 7 wide, so the cases marked -1 can show that a control too narrow
        // for its segments leaves the widths alone.
        control.setWidth(7, i);
    }
    control.resize(c.width, 24);
    // Resizing lays the segments out; so does an explicit call with the same width.
    control.layoutSegmentsForControlWidth(c.width);
    for (int i = 0; i < c.segments; ++i) {
        EXPECT_DOUBLE_EQ(control.widthForSegment(i), c.expected < 0 ? 7.0 : c.expected) << i;
    }
}

// The 2-wide control with one segment and the 3-wide one with two keep their 7-wide segments. The
// others expect equal widths, such as 32 for three segments in 100.
INSTANTIATE_TEST_SUITE_P(Table, EqualWidthSegments,
                         ::testing::Values(WidthCase{100, 3, 32}, WidthCase{2, 1, -1}, WidthCase{101, 2, 49},
                                           WidthCase{100, 4, 23.75}, WidthCase{3, 2, -1}));

TEST(EqualWidthSegmentedControl, FollowsEverySizeChange) {
    FWTEqualWidthSegmentedControl control;
    control.setSegmentCount(3);
    control.resize(100, 24);
    control.show();
    EXPECT_DOUBLE_EQ(control.widthForSegment(0), 32.0);
    control.resize(160, 24);
    // The resize alone lays the segments out again: 160 wide gives 52 per segment.
    EXPECT_DOUBLE_EQ(control.widthForSegment(2), 52.0);
    // The segments and dividers fill the control exactly.
    const QList<QRectF> rects = control.segmentRects();
    EXPECT_DOUBLE_EQ(rects.last().right() + 1.0, 160.0);
}

TEST(EqualWidthSegmentedControl, NoSegmentsIsHarmless) {
    FWTEqualWidthSegmentedControl control;
    control.resize(100, 24);
    control.layoutSegmentsForControlWidth(100);
    // With no segments, laying out must not fail, and the count stays 0.
    EXPECT_EQ(control.segmentCount(), 0);
}

TEST(SegmentedControl, ClickSelectsTheSegmentUnderThePointer) {
    FWTEqualWidthSegmentedControl control;
    control.setSegmentCount(3);
    control.setLabel(QStringLiteral("One"), 0);
    control.setLabel(QStringLiteral("Two"), 1);
    control.setLabel(QStringLiteral("Three"), 2);
    control.resize(161, 24);
    control.show();
    QSignalSpy selected(&control, &SegmentedControl::selectedSegmentChanged);
    QSignalSpy clicked(&control, &SegmentedControl::clicked);

    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(80, 12));
    EXPECT_EQ(control.selectedSegment(), 1);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(control.selectedSegment(), 2);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(150, 12));
    // A second click on the already selected segment emits clicked but not selectedSegmentChanged,
    // hence 2 changes against 3 clicks.
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(clicked.count(), 3);

    control.setEnabled(false);
    // A disabled control ignores the click and keeps segment 2.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(control.selectedSegment(), 2);
}

} // namespace
