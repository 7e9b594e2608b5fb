/*
 * Does the grid arithmetic for the browser on the fields of ImageBrowserGrid. layout is the step
 * that writes the derived state: the clamped scale factor, the cell size, the column and row
 * counts, and the free horizontal space (the spacing in flexible mode, the margin in fixed mode).
 * cellFrame, the visible-range queries, slotAtPoint and rowsToDraw only read those fields. So
 * layout must run again after the width, the item count or any size changes, before the other
 * methods are used.
 */
#include "ImageBrowserGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns that fit: the quotient truncated, but at least 1 (also for negative or NaN widths).
unsigned fittingColumns(qreal available, qreal slot) {
    // The negated test also sends NaN to 1 column. With 400 available and a slot of 90 the
    // quotient 4.44 gives 4. The 1e9 cap keeps an infinite quotient (slot 0) inside unsigned
    // range.
    const qreal quotient = available / slot;
    if (!(quotient >= 1)) {
        return 1;
    }
    return unsigned(std::min<qreal>(quotient, 1e9));
}

// Ceiling division with at least one row: 10 items in 4 columns give 3 rows, and 0 items give 1.
unsigned rowsFor(unsigned itemCount, unsigned columns) { return std::max(1u, (itemCount + columns - 1) / columns); }

} // namespace

qreal ImageBrowserGrid::layout(qreal width, unsigned itemCount, qreal titleHeight) {
    const qreal pw = cellPadding.width();
    const qreal side = pw + (hasFlexibleXCellSpacing ? viewMargin.width() : cellSpacing.width());
    // The scale at which a largest cell just fits between both sides. At width 400 with padding 5
    // and margin 0 it is 390 / 320 × 100 ≈ 121.9, so a factor of 100 stays. It only ever lowers
    // the factor.
    const float maxScale = float((width - 2 * side) / maxCellSize.width() * 100);
    cellSizeScaleFactor = std::min(cellSizeScaleFactor, maxScale);

    const qreal f = cellSizeScaleFactor / 100.0;
    const qreal cw = std::max(minCellSize.width(), f * maxCellSize.width());
    const qreal ch = std::max(minCellSize.height(), f * maxCellSize.height()) + titleHeight;
    cellSize = QSizeF(cw, ch);

    if (hasFlexibleXCellSpacing) {
        const qreal slot = 2 * pw + cw;
        // At width 400 and scale 25 the cell is 80 wide and the slot 90, which gives 4 columns.
        // The spacing becomes (400 − 360) / 5 = 8 across the five gaps.
        columnCount = fittingColumns(width - 2 * viewMargin.width(), slot);
        rowCount = rowsFor(itemCount, columnCount);
        cellSpacing.setWidth(std::max<qreal>(0, (width - columnCount * slot) / (columnCount + 1)));
    } else {
        const qreal sw = cellSpacing.width();
        const qreal slot = 2 * pw + cw + sw;
        // In fixed mode the spacing stays put and the leftover width is split into two equal side
        // margins.
        columnCount = fittingColumns(width - sw, slot);
        rowCount = rowsFor(itemCount, columnCount);
        viewMargin.setWidth(std::max<qreal>(0, (width - (sw + columnCount * slot)) * 0.5));
    }
    return rowCount * (2 * cellPadding.height() + cellSpacing.height() + ch) + 2 * viewMargin.height();
}

QRectF ImageBrowserGrid::cellFrame(unsigned index) const {
    // columnCount is at least 1 after layout, so the division is defined. With the layout above,
    // index 5 lies in row 1, column 1, at x = 90 + 5 + 2 × 8 = 111.
    const unsigned r = index / columnCount;
    const unsigned c = index % columnCount;
    const qreal x = c * (2 * cellPadding.width() + cellSize.width()) + viewMargin.width() + cellPadding.width()
                    + (c + 1) * cellSpacing.width();
    const qreal y = r * (2 * cellPadding.height() + cellSize.height()) + viewMargin.height() + cellPadding.height()
                    + (r + 1) * cellSpacing.height();
    return QRectF(x, y, cellSize.width(), cellSize.height());
}

DXImageBrowserRange ImageBrowserGrid::rangeOfVisibleCells(const QRectF& visible, unsigned itemCount) const {
    const qreal pitch = rowPitch();
    // With a pitch of 75, a height of 300 shows ceil(300 / 75) = 4 rows, so up to 16 items are all
    // returned. With 40 items and y = 100, the range starts at 4 and ends at 4 + 5 × 4 − 1 = 23,
    // which gives a count of 20.
    const qreal rowsShown = std::ceil((visible.height() - viewMargin.height()) / pitch);
    if (itemCount <= rowsShown * columnCount) {
        return {0, itemCount};
    }
    const unsigned first = unsigned(visible.y() / pitch) * columnCount;
    const unsigned last = columnCount + unsigned((visible.y() + visible.height()) / pitch) * columnCount - 1;
    return {first, last - first + 1};
}

unsigned ImageBrowserGrid::indexOfVisibleCellInCenter(const QRectF& visible, unsigned itemCount) const {
    const qreal pitch = rowPitch();
    // Only whole rows count here. Once scrolling is possible, the answer is the middle column of
    // the row under the vertical centre.
    const qreal fullRows = std::trunc((visible.height() - viewMargin.height()) / pitch);
    if (itemCount <= fullRows * columnCount) {
        return itemCount / 2;
    }
    return columnCount / 2 + unsigned((visible.y() + visible.height() * 0.5) / pitch) * columnCount;
}

namespace {

// One axis of the hit test: the slot along the axis whose cell part holds v, or -1.
long long axisSlot(qreal v, qreal margin, qreal spacing, qreal padding, qreal cell) {
    // origin is where the first cell begins along the axis, and a point on it counts as outside.
    // With margin 0, spacing 8, padding 5 and cell 80, the origin is 13 and the pitch 98. v = 150
    // gives slot 1 (remainder 39). v = 200 gives a remainder of 89 > 80, so it returns -1.
    const qreal origin = margin + spacing + padding;
    if (v <= origin) {
        return -1;
    }
    const qreal pitch = 2 * padding + spacing + cell;
    const long long pitchWhole = (long long)pitch;
    // A pitch below one whole point would make the modulo divide by zero, so it reports no slot.
    if (pitchWhole <= 0) {
        return -1;
    }
    const long long slot = (long long)((v - origin) / pitch);
    // The remainder is taken in whole points, as the grid is drawn on whole points.
    const long long remainder = (long long)(v - origin) % pitchWhole;
    if (remainder > cell) {
        return -1;
    }
    return slot;
}

} // namespace

unsigned ImageBrowserGrid::slotAtPoint(const QPointF& p) const {
    const long long column =
        axisSlot(p.x(), viewMargin.width(), cellSpacing.width(), cellPadding.width(), cellSize.width());
    const long long row =
        axisSlot(p.y(), viewMargin.height(), cellSpacing.height(), cellPadding.height(), cellSize.height());
    if (column < 0 || row < 0) {
        return DXImageBrowserNotFound;
    }
    // A slot that reaches DXImageBrowserNotFound is reported as not found instead of being
    // truncated to an index.
    const long long index = row * columnCount + column;
    return index >= DXImageBrowserNotFound ? DXImageBrowserNotFound : unsigned(index);
}

std::pair<unsigned, unsigned> ImageBrowserGrid::rowsToDraw(const QRectF& dirty) const {
    const qreal pitch = rowPitch();
    // A negative y clamps to row 0. With a pitch of 75, a dirty rect at y 160 and 100 high draws
    // rows 1 through 3 (260 / 75 truncated), capped at rowCount.
    unsigned first = unsigned(std::max<qreal>(0, dirty.y() / pitch));
    if (first > 0) {
        --first;
    }
    const qreal lastRow = std::min<qreal>((dirty.y() + dirty.height()) / pitch, rowCount);
    return {first, unsigned(std::max<qreal>(0, lastRow))};
}
