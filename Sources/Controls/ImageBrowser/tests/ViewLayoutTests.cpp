/*
 * Checks the grid layout of DXImageBrowserView inside the fixture's scroll area: column and row
 * counts from the viewport width, cell rectangles, view height, painting limited to visible cells,
 * zoom that keeps an item centred, scrolling to cells, reloading, and the slider that drives
 * cellSizeScaleFactor. The fixture's view counts painted cells in paintedCells, which several
 * tests reset before they measure.
 */
#include "BrowserFixture.h"

#include <QApplication>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace {

using ViewLayout = BrowserTest;

TEST_F(ViewLayout, FollowsTheViewportWidthAndIsAtLeastAsHigh) {
    load(10);
    // Ten items in four columns need three rows of 75, or 225 points, so the view grows to the
    // full viewport height of 300.
    EXPECT_EQ(view->size(), QSize(400, 300)); // three rows of 75 fit in 300
    EXPECT_EQ(view->columnCount(), 4u);
    EXPECT_EQ(view->rowCount(), 3u);
    EXPECT_EQ(view->cellSize(), QSizeF(80, 60));
    EXPECT_DOUBLE_EQ(view->cellSpacing().width(), 8);
    // Index 5 is column 1, row 1; its top is 10 + 1 × 75 = 85.
    EXPECT_EQ(view->cellRectAtIndex(5), QRectF(111, 85, 80, 60));
    // Index 10 is past the last item, so it has an empty rectangle.
    EXPECT_TRUE(view->cellRectAtIndex(10).isEmpty());

    // A narrower viewport: two columns of 90 with 200 / 3 of spacing each side; five rows.
    area->resize(200, 300);
    EXPECT_EQ(view->columnCount(), 2u);
    EXPECT_EQ(view->rowCount(), 5u);
    // Ten items in two columns make five rows of 75 = 375, so the scroll bar can move 375 − 300 =
    // 75.
    EXPECT_EQ(view->size(), QSize(200, 375));
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 75);
}

TEST_F(ViewLayout, FixedSpacingCentresTheGrid) {
    view->setHasFlexibleXCellSpacing(false);
    load(10);
    EXPECT_EQ(view->columnCount(), 4u);
    EXPECT_DOUBLE_EQ(view->viewMargin().width(), 7.5);
    // 7.5 + 5 + 5 = 17.5, rounded outward.
    EXPECT_EQ(view->cellRectAtIndex(0), QRectF(17, 10, 81, 60));
}

// With no items the grid keeps one row and fills the viewport height; nothing but the background
// is drawn, checked at the centre pixel.
TEST_F(ViewLayout, ZeroItemsKeepOneRowAndDrawOnlyTheBackground) {
    load(0);
    EXPECT_EQ(view->rowCount(), 1u);
    EXPECT_EQ(view->columnCount(), 4u);
    EXPECT_EQ(view->height(), 300);
    EXPECT_EQ(view->paintedCells, 0);
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(200, 150)), view->backgroundColor());
}

TEST_F(ViewLayout, TitlesReLayTheGridButShadowsAndBordersDoNot) {
    load(10);
    const qreal mini = DXImageBrowserCell::miniFontSize();
    view->setDrawShadow(true);
    view->setDrawBorder(false);
    // Shadow and border settings pass to the cells but leave the cell size alone.
    EXPECT_EQ(view->cellSize(), QSizeF(80, 60));
    EXPECT_TRUE(view->cells().first()->drawShadow());
    EXPECT_FALSE(view->cells().first()->drawBorder());

    view->setDrawImageNames(true);
    // Showing names makes each cell taller by the mini font size plus 4 points.
    EXPECT_EQ(view->cellSize(), QSizeF(80, 60 + mini + 4));
    EXPECT_TRUE(view->cells().first()->drawImageNames());
    EXPECT_EQ(view->cellRectAtIndex(4).y(), std::floor(1 * (10 + 60 + mini + 4) + 5 + 2 * 5));
}

TEST_F(ViewLayout, TenThousandItemsPaintOnlyTheVisibleCells) {
    // 10 000 items in four columns make 2 500 rows of 75, 187 500 points high.
    load(10000);
    ASSERT_EQ(view->rowCount(), 2500u);
    // Scroll to the middle and repaint everything that is on screen.
    area->verticalScrollBar()->setValue(90000);
    QApplication::processEvents();
    view->paintedCells = 0;
    view->update();
    QApplication::processEvents();
    // 300 visible points show at most five rows of 4; the row above the dirty area may be
    // drawn too.
    EXPECT_GE(view->paintedCells, 16);
    EXPECT_LE(view->paintedCells, 24);

    // Scrolling by one row exposes one row: the rest of the picture is moved, not redrawn.
    view->paintedCells = 0;
    // Moving by 75 points exposes exactly one new row.
    area->verticalScrollBar()->setValue(90000 + 75);
    QApplication::processEvents();
    EXPECT_GE(view->paintedCells, 4);
    EXPECT_LE(view->paintedCells, 24);

    // Resizing lays out 10 000 items again and still paints only what is visible.
    view->paintedCells = 0;
    area->resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(view->columnCount(), 7u);
    EXPECT_GT(view->paintedCells, 0);
    // At 700 × 400 there are seven columns, and 400 points show at most seven rows of them.
    EXPECT_LE(view->paintedCells, 7 * 7);
}

TEST_F(ViewLayout, ZoomKeepsTheSelectedItemInTheMiddle) {
    load(200);
    view->selectItemAtIndex(101);
    // At a scale of 50 the cells become 160 × 120 and only two fit across.
    view->setCellSizeScaleFactor(50); // cells 160 × 120: two columns
    EXPECT_EQ(view->cellSize(), QSizeF(160, 120));
    EXPECT_EQ(view->columnCount(), 2u);
    const QRectF cell = view->cellRectAtIndex(101);
    const qreal centreOnScreen = cell.center().y() - scrollY();
    // The selected cell's centre ends up within a point of the middle of the 300-point viewport.
    EXPECT_NEAR(centreOnScreen, 150, 1);
    EXPECT_TRUE(view->isSelectedItemAtIndex(101));
}

TEST_F(ViewLayout, ZoomWithoutSelectionKeepsTheCentreItem) {
    load(200);
    area->verticalScrollBar()->setValue(1500); // rows 20…23 of 75
    const unsigned centre = view->indexOfVisibleCellInCenter();
    // The viewport centre is at 1500 + 150 = 1650, row 1650 / 75 = 22; with four columns the
    // middle column 2 gives index 2 + 22 × 4 = 90.
    EXPECT_EQ(centre, 2u + unsigned((1500 + 150) / 75) * 4);
    view->setCellSizeScaleFactor(50);
    const QRectF cell = view->cellRectAtIndex(centre);
    EXPECT_NEAR(cell.center().y() - scrollY(), 150, 1);
}

TEST_F(ViewLayout, ScrollOperations) {
    load(100); // 25 rows: 1875 high
    view->scrollCellToVisibleAtIndex(99);
    const QRectF last = view->cellRectAtIndex(99);
    // Making the last cell visible aligns its bottom with the bottom of the 300-point viewport.
    EXPECT_EQ(scrollY(), int(last.bottom() - 300));
    view->scrollCellToVisibleAtIndex(-1); // ignored
    EXPECT_EQ(scrollY(), int(last.bottom() - 300));
    view->scrollCellToTopAtIndex(40);
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(40).y()));
    // An index without a cell scrolls toward the top instead of failing.
    view->scrollCellToVisibleAtIndex(500);
    EXPECT_EQ(scrollY(), 0);
    EXPECT_EQ(view->rangeOfVisibleCells(), (DXImageBrowserRange{0, 20}));
}

TEST_F(ViewLayout, ReloadRebuildsCellsClearsTheSelectionAndScrollsToTheTop) {
    load(100);
    view->selectItemAtIndex(3);
    area->verticalScrollBar()->setValue(600);
    const DXImageBrowserCell* before = view->cells().first();
    // The counter is reset so that only the reload's clearing of the selection is counted.
    delegate.selectionChanges = 0;
    view->reloadData();
    EXPECT_EQ(scrollY(), 0);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(view->numberOfCells(), 100u);
    // Reloading builds new cell objects, so the first cell's address changes.
    EXPECT_NE(view->cells().first(), before);
}

TEST_F(ViewLayout, ReloadOfOneItemRefreshesItsTitleAndRedrawsOnlyIt) {
    load(100);
    // The source's title is changed without telling the view, so the cell keeps its old name until
    // it is reloaded.
    source->items[6]->m_title = QStringLiteral("Renamed");
    EXPECT_EQ(view->cells()[6]->imageName(), QString("Picture 6"));
    view->paintedCells = 0;
    view->reloadDataAtIndex(6);
    EXPECT_EQ(view->cells()[6]->imageName(), QString("Renamed"));
    QApplication::processEvents();
    // Only the reloaded cell is repainted.
    EXPECT_EQ(view->paintedCells, 1);
    // Past the cells: nothing happens.
    view->reloadDataAtIndex(100);
    view->reloadDataAtIndex(DXImageBrowserNotFound);
    EXPECT_EQ(view->numberOfCells(), 100u);
}

// Without a data source, frame size changes and reloads are ignored, and queries for visible cells
// report DXImageBrowserNotFound.
TEST_F(ViewLayout, WithoutADataSourceNothingIsLaidOut) {
    area->resize(400, 300);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    const QSize before = view->size();
    view->setFrameSize(QSizeF(1000, 1000));
    view->reloadData();
    EXPECT_EQ(view->size(), before);
    EXPECT_EQ(view->numberOfCells(), 0u);
    EXPECT_EQ(view->rangeOfVisibleCells(), (DXImageBrowserRange{DXImageBrowserNotFound, 0}));
    EXPECT_EQ(view->indexOfVisibleCellInCenter(), DXImageBrowserNotFound);
}

TEST_F(ViewLayout, ZoomControlSetsTheScaleFactor) {
    load(20);
    QSlider slider(Qt::Horizontal);
    slider.setRange(10, 100);
    slider.setValue(50);
    view->setZoomSlider(&slider);
    // awakeFromNib() copies the slider's current value into the scale factor.
    view->awakeFromNib();
    EXPECT_FLOAT_EQ(view->cellSizeScaleFactor(), 50);
    EXPECT_EQ(view->cellSize(), QSizeF(160, 120));
    QObject other;
    // A sender that is not a control leaves the scale factor unchanged.
    view->changeCellSizeScaleFactor(&other); // not a control: ignored
    EXPECT_FLOAT_EQ(view->cellSizeScaleFactor(), 50);
}

} // namespace
