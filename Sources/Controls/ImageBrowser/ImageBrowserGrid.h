#pragma once

#include "DXImageBrowserTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>

// The grid arithmetic of the image browser, apart from any widget: the layout for a width and
// an item count, cell frames, the visible range, the centre item, the grid part of the hit
// test and the rows a repaint touches. Sizes are in device-independent pixels; the view is
// top-down, so row 0 is at the top.
//
// Item i lies in row i / C and column i mod C; each slot is pw + cw + pw wide with a gap of sw
// before every slot (the first one included); the row pitch is 2·ph + ch + sh.
struct ImageBrowserGrid {
    QSizeF maxCellSize{320, 240}; // cell size at a scale factor of 100
    QSizeF minCellSize{32, 24};
    QSizeF cellSize{80, 60};
    QSizeF cellPadding{5, 5};
    QSizeF cellSpacing{5, 5};        // horizontal part recomputed in flexible mode
    QSizeF viewMargin{0, 0};         // horizontal part recomputed in fixed mode
    float cellSizeScaleFactor = 100; // percent
    bool hasFlexibleXCellSpacing = true;
    unsigned columnCount = 1;
    unsigned rowCount = 1;

    // Lays the grid out for a view `width` wide holding `itemCount` items; `titleHeight` is
    // added to every cell's height (0 without titles). Lowers the scale factor for good when
    // the width cannot hold a cell at the current one. Returns the height the items need
    // (rows × pitch + both vertical margins).
    qreal layout(qreal width, unsigned itemCount, qreal titleHeight);

    qreal rowPitch() const { return cellSize.height() + 2 * cellPadding.height() + cellSpacing.height(); }

    // The frame of the cell at `index`, unrounded; the view rounds it outward for callers.
    QRectF cellFrame(unsigned index) const;

    // Items in `visible` (a range that may reach past the last item); everything when all
    // items fit in the visible height.
    DXImageBrowserRange rangeOfVisibleCells(const QRectF& visible, unsigned itemCount) const;
    // The item nearest the centre of `visible` (may exceed the last index in a partly filled
    // last row).
    unsigned indexOfVisibleCellInCenter(const QRectF& visible, unsigned itemCount) const;

    // The grid slot whose cell area holds p (row × C + column), or DXImageBrowserNotFound when p
    // lies in a margin, a gap or a padding strip. Not checked against the item count.
    unsigned slotAtPoint(const QPointF& p) const;

    // First and last row (inclusive) that a repaint of `dirty` draws: the rows it covers plus
    // the one above, limited by the row count.
    std::pair<unsigned, unsigned> rowsToDraw(const QRectF& dirty) const;
};
