#include "ImageBrowserGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The browser's defaults at a scale factor of 25, which gives cells of 80 × 60.
ImageBrowserGrid defaultGrid(bool flexible) {
    ImageBrowserGrid grid;
    grid.cellSizeScaleFactor = 25;
    grid.hasFlexibleXCellSpacing = flexible;
    return grid;
}

struct LayoutCase {
    const char* name;
    bool flexible;
    qreal width;
    unsigned items;
    unsigned columns;
    unsigned rows;
    qreal spacingX;
    qreal marginX;
    qreal height;
};

class GridLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridLayoutTable, ColumnsRowsSpacingAndHeight) {
    const LayoutCase& c = GetParam();
    ImageBrowserGrid grid = defaultGrid(c.flexible);
    const qreal height = grid.layout(c.width, c.items, 0);
    EXPECT_EQ(grid.cellSize, QSizeF(80, 60));
    EXPECT_EQ(grid.columnCount, c.columns);
    EXPECT_EQ(grid.rowCount, c.rows);
    EXPECT_DOUBLE_EQ(grid.cellSpacing.width(), c.spacingX);
    EXPECT_DOUBLE_EQ(grid.viewMargin.width(), c.marginX);
    EXPECT_DOUBLE_EQ(height, c.height);
}

// Row pitch with the defaults: 2·5 + 5 + 60 = 75.
INSTANTIATE_TEST_SUITE_P(Widths, GridLayoutTable,
                         ::testing::Values(
                             // Slot 90; (400 − 360) / 5 = 8.
                             LayoutCase{"flexible400", true, 400, 10, 4, 3, 8, 0, 3 * 75},
                             // Slot 95; margin (400 − (5 + 380)) × 0.5 = 7.5.
                             LayoutCase{"fixed400", false, 400, 10, 4, 3, 5, 7.5, 3 * 75},
                             // No items: still one row.
                             LayoutCase{"flexibleEmpty", true, 400, 0, 4, 1, 8, 0, 75},
                             // 1000 / 90 = 11 columns; 100 items fill 10 rows.
                             LayoutCase{"flexibleWide", true, 1000, 100, 11, 10, (1000 - 990) / 12.0, 0, 10 * 75},
                             LayoutCase{"fixedWide", false, 1000, 100, 10, 10, 5, (1000 - (5 + 950)) * 0.5, 10 * 75}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageBrowserGrid, CellFramesFollowTheSlotFormulas) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(400, 10, 0);
    // Item 0: a gap of 8 then the padding of 5; row 0 after a vertical gap of 5 and padding 5.
    EXPECT_EQ(grid.cellFrame(0), QRectF(13, 10, 80, 60));
    // Item 5: row 1, column 1.
    EXPECT_EQ(grid.cellFrame(5), QRectF(1 * 90 + 5 + 2 * 8, 1 * 70 + 5 + 2 * 5, 80, 60));
    // The last column ends one padding and one gap short of the width.
    EXPECT_DOUBLE_EQ(grid.cellFrame(3).right() + 5 + 8, 400);

    ImageBrowserGrid fixed = defaultGrid(false);
    fixed.viewMargin = QSizeF(0, 4);
    fixed.layout(400, 10, 0);
    EXPECT_EQ(fixed.cellFrame(0), QRectF(7.5 + 5 + 5, 4 + 5 + 5, 80, 60));
    EXPECT_EQ(fixed.cellFrame(6), QRectF(2 * 90 + 7.5 + 5 + 3 * 5, 70 + 4 + 5 + 2 * 5, 80, 60));
}

TEST(ImageBrowserGrid, TitlesMakeCellsTaller) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(400, 10, 13);
    EXPECT_EQ(grid.cellSize, QSizeF(80, 73));
    EXPECT_DOUBLE_EQ(grid.rowPitch(), 73 + 15);
}

TEST(ImageBrowserGrid, ANarrowViewLowersTheZoomForGoodButKeepsTheMinimumCell) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(50, 3, 0);
    // (50 − 2·5) / 320 × 100 = 12.5 → cells 40 × 30.
    EXPECT_FLOAT_EQ(grid.cellSizeScaleFactor, 12.5f);
    EXPECT_EQ(grid.cellSize, QSizeF(40, 30));
    EXPECT_EQ(grid.columnCount, 1u);
    EXPECT_EQ(grid.rowCount, 3u);
    // Widening again does not bring the old zoom back.
    grid.layout(1000, 3, 0);
    EXPECT_FLOAT_EQ(grid.cellSizeScaleFactor, 12.5f);

    // Narrower than the padding: the stored factor goes negative, the cells stay minimal.
    ImageBrowserGrid tiny = defaultGrid(true);
    tiny.layout(6, 3, 0);
    EXPECT_LT(tiny.cellSizeScaleFactor, 0);
    EXPECT_EQ(tiny.cellSize, QSizeF(32, 24));
    EXPECT_EQ(tiny.columnCount, 1u);
    EXPECT_DOUBLE_EQ(tiny.cellSpacing.width(), 0);
}

TEST(ImageBrowserGrid, VisibleRangeAndCentre) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(400, 100, 0); // 4 columns, 25 rows, pitch 75
    // Everything fits: the whole range, the centre is count / 2.
    EXPECT_EQ(grid.rangeOfVisibleCells(QRectF(0, 0, 400, 300), 16), (DXImageBrowserRange{0, 16}));
    EXPECT_EQ(grid.indexOfVisibleCellInCenter(QRectF(0, 0, 400, 300), 16), 8u);
    // Scrolled to y = 750 (row 10) with 300 visible: rows 10…14.
    EXPECT_EQ(grid.rangeOfVisibleCells(QRectF(0, 750, 400, 300), 100), (DXImageBrowserRange{40, 20}));
    // Centre: 4 / 2 + ((750 + 150) / 75 = 12) × 4.
    EXPECT_EQ(grid.indexOfVisibleCellInCenter(QRectF(0, 750, 400, 300), 100), 50u);
}

TEST(ImageBrowserGrid, SlotsOnlyInsideTheCellArea) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(400, 100, 0); // first cell at (13, 10), 80 × 60; pitch 98 × 75
    struct Probe {
        QPointF p;
        unsigned slot;
    };
    const Probe probes[] = {
        {{14, 11}, 0},
        {{13, 11}, DXImageBrowserNotFound},  // on the left edge: not past it
        {{92, 69}, 0},                       // remainder 79 / 59: inside
        {{93, 40}, 0},                       // remainder 80: not greater than the width
        {{94, 40}, DXImageBrowserNotFound},  // remainder 81: in the padding
        {{100, 40}, DXImageBrowserNotFound}, // in the padding and gap
        {{14 + 98, 11 + 75}, 5},
        {{14, 5}, DXImageBrowserNotFound}, // above the first row
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << probe.p.x() << "," << probe.p.y());
        EXPECT_EQ(grid.slotAtPoint(probe.p), probe.slot);
    }
}

TEST(ImageBrowserGrid, RepaintsTouchTheDirtyRowsAndTheOneAbove) {
    ImageBrowserGrid grid = defaultGrid(true);
    grid.layout(400, 100, 0); // 25 rows of 75
    EXPECT_EQ(grid.rowsToDraw(QRectF(0, 0, 400, 100)), (std::pair<unsigned, unsigned>{0, 1}));
    EXPECT_EQ(grid.rowsToDraw(QRectF(0, 760, 400, 80)), (std::pair<unsigned, unsigned>{9, 11}));
    EXPECT_EQ(grid.rowsToDraw(QRectF(0, 1800, 400, 500)), (std::pair<unsigned, unsigned>{23, 25}));
}

} // namespace
