// The image browser's data, layout, drawing, reloading and scrolling. Selection and input
// are in DXImageBrowserViewInput.cpp.
#include "DXImageBrowserView.h"

#include "DXImageBrowserCell.h"
#include "DXImageBrowserDataSource.h"
#include "DXImageBrowserDelegate.h"
#include "DXImageBrowserItem.h"

#include <NotificationCenter.h>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

// Starts from the desktop's colours and an 80 by 60 cell, then attaches to any parent given here
// at once, because the ParentChange event that event() handles does not cover a parent set in the
// constructor.
DXImageBrowserView::DXImageBrowserView(QWidget* parent)
    : QWidget(parent), m_backgroundColor(DXImageBrowserCell::controlBackgroundColor()),
      m_selectionColor(DXImageBrowserCell::selectedControlColor()) {
    // Every pixel is painted by paintEvent, so Qt need not clear what a scroll exposes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus lets both clicks and Tab give the view the keyboard, which drives keyDown and
    // the focused selection colour.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    m_grid.cellSize = QSizeF(80, 60);
    watchSuperview();
    followSuperview();
}

DXImageBrowserView::~DXImageBrowserView() = default;

// Setting the same pointer again does not reload; any other pointer rebuilds the cells from it.
void DXImageBrowserView::setDataSource(DXImageBrowserDataSource* dataSource) {
    if (dataSource == m_dataSource) {
        return;
    }
    m_dataSource = dataSource;
    reloadData();
}

// The old observation is cancelled first so a view never notifies two delegates. The observer is
// registered for this view as object, so other browsers' selection changes do not reach this
// delegate; a null delegate gets no observer.
void DXImageBrowserView::setDelegate(DXImageBrowserDelegate* delegate) {
    m_delegateObservation.cancel();
    m_delegate = delegate;
    if (m_delegate) {
        m_delegateObservation = platform::NotificationCenter::defaultCenter().addObserverForName(
            DXImageBrowserSelectionDidChangeNotification, this, [this](const platform::Notification& note) {
                if (m_delegate) {
                    m_delegate->imageBrowserSelectionDidChange(note);
                }
            });
    }
}

std::unique_ptr<DXImageBrowserCell> DXImageBrowserView::makeCell(std::shared_ptr<DXImageBrowserItem> item) const {
    return std::make_unique<DXImageBrowserCell>(std::move(item));
}

// Only a slider or spin box is read; any other widget set as zoom slider leaves the scale factor
// as it is.
void DXImageBrowserView::awakeFromNib() {
    if (m_zoomSlider) {
        changeCellSizeScaleFactor(m_zoomSlider);
    }
}

// Asks the data source on every call rather than counting m_cells, so it can differ from the cell
// count until the next reload; the const_cast is needed because the data source takes a non-const
// view.
unsigned DXImageBrowserView::itemCount() const {
    return m_dataSource ? m_dataSource->numberOfItemsInImageBrowser(const_cast<DXImageBrowserView*>(this)) : 0;
}

// Without a data source the cells stay as they are. Each new cell copies the view's current look
// settings, so the cells' shadow, border and title flags always start equal to the view's, which
// the toggles in setDrawImageNames and its siblings rely on.
void DXImageBrowserView::reloadData() {
    if (!m_dataSource) {
        return;
    }
    // The first reload has nothing to clear, so it does not scroll to the top or deselect; every
    // later reload does both through clearData.
    if (!m_hasCells) {
        m_hasCells = true;
    } else {
        clearData();
    }
    const unsigned n = itemCount();
    m_cells.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        // Through the virtual makeCell, so a subclass of the view fills the grid with its own cell
        // class.
        std::unique_ptr<DXImageBrowserCell> cell = makeCell(m_dataSource->imageBrowserItemAtIndex(this, i));
        cell->setDrawShadow(m_drawShadow);
        cell->setDrawBorder(m_drawBorder);
        cell->setDrawImageNames(m_drawImageNames);
        cell->setSelectionColor(m_selectionColor);
        cell->setInnerPadding(m_innerCellPadding);
        cell->setSelectionCornerRadius(m_cellSelectionCornerRadius);
        m_cells.push_back(std::move(cell));
    }
    // Lays the grid out again at the current width for the new item count.
    setFrameSize(size());
    update();
    // A window in the background shows its new contents at once.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive && isVisible()) {
        repaint();
    }
}

void DXImageBrowserView::reloadDataAtIndex(unsigned index) {
    // The index must be below both the cell count and the data source's current count, so a
    // refresh that arrives after the count changed but before the next reload is dropped.
    if (!m_dataSource || m_cells.empty() || index >= m_cells.size() || index >= itemCount()) {
        return;
    }
    DXImageBrowserCell& cell = *m_cells[index];
    // Clearing first refreshes the title even when the data source hands out the same item.
    cell.setRepresentedImageBrowserItem(nullptr);
    cell.setRepresentedImageBrowserItem(m_dataSource->imageBrowserItemAtIndex(this, index));
    updateCell(index);
}

// Scrolls to the origin and empties the selection before the cells go, so no selected index
// outlives its cell; the parent is repainted at once rather than on the next event loop pass.
void DXImageBrowserView::clearData() {
    scrollToPoint(QPointF(0, 0));
    deselectAll();
    m_cells.clear();
    if (QWidget* superview = parentWidget()) {
        superview->repaint();
    }
}

// Re-lays out at the current width and schedules a repaint of the whole view.
void DXImageBrowserView::recalculateSizes() {
    setFrameSize(size());
    update();
}

QSizeF DXImageBrowserView::superviewSize() const {
    // A view without a parent is its own window; its size stands in for the clip view's.
    if (!parentWidget()) {
        return size();
    }
    return parentWidget()->size();
}

// Only the requested width feeds the grid; the frame is the viewport's width (truncated) and the
// larger of the viewport's height and the content's height, rounded up. For example, a 400 by 300
// viewport and 812.3 points of content give 400 by 813. Titles add the mini font size plus 4 to
// each row's height. Without a data source nothing is resized.
void DXImageBrowserView::setFrameSize(const QSizeF& requested) {
    const QSizeF superview = superviewSize();
    if (!m_dataSource) {
        return;
    }
    const unsigned n = itemCount();
    const qreal titleHeight = m_drawImageNames ? DXImageBrowserCell::miniFontSize() + 4 : 0;
    const qreal contentHeight = m_grid.layout(requested.width(), n, titleHeight);
    const qreal height = std::max(superview.height(), contentHeight);
    const QSize frame(int(superview.width()), int(std::ceil(height)));
    // Resizing only on a change avoids a needless resize event and repaint.
    if (frame != size()) {
        resize(frame);
    }
}

// Rounds outward so a redraw of the rectangle covers every pixel the cell touches: a grid frame at
// (10.4, 20.6) of 80.2 by 60.1 becomes (10, 20) of 81 by 61.
QRectF DXImageBrowserView::cellRectAtIndex(unsigned index) const {
    if (index >= itemCount()) {
        return QRectF();
    }
    const QRectF r = m_grid.cellFrame(index);
    const qreal left = std::floor(r.left());
    const qreal top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

// When scrolled, the view's position in the viewport is negative, so its negation is the
// viewport's origin in view coordinates: scrolled 150 points down in a 400 by 300 viewport gives
// (0, 150, 400, 300), cut to the view's bounds.
QRectF DXImageBrowserView::visibleRect() const {
    if (!parentWidget()) {
        return QRectF(rect());
    }
    const QRectF clip(QPointF(-pos()), QSizeF(parentWidget()->size()));
    return clip.intersected(QRectF(rect()));
}

DXImageBrowserRange DXImageBrowserView::rangeOfVisibleCells() const {
    // Without cells the answer is DXImageBrowserNotFound with length 0, whatever the data source
    // counts.
    if (m_cells.empty()) {
        return {DXImageBrowserNotFound, 0};
    }
    return m_grid.rangeOfVisibleCells(visibleRect(), itemCount());
}

unsigned DXImageBrowserView::indexOfVisibleCellInCenter() const {
    if (m_cells.empty()) {
        return DXImageBrowserNotFound;
    }
    return m_grid.indexOfVisibleCellInCenter(visibleRect(), itemCount());
}

QAbstractScrollArea* DXImageBrowserView::enclosingScrollArea() const {
    // The view's parent is the viewport and the scroll area is the viewport's parent; any other
    // nesting yields null, and then the scroll functions do nothing.
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
}

// Sets the scroll bars to the point, rounded to whole pixels; a scroll bar keeps its value within
// its own range, so a point past the end scrolls only as far as it can.
void DXImageBrowserView::scrollToPoint(const QPointF& point) {
    if (QAbstractScrollArea* area = enclosingScrollArea()) {
        area->horizontalScrollBar()->setValue(int(std::lround(point.x())));
        area->verticalScrollBar()->setValue(int(std::lround(point.y())));
    }
}

void DXImageBrowserView::autoscroll(const QPointF& point) {
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area) {
        return;
    }
    // Scroll by as much as the pointer has left the visible part, as a drag beyond the edge
    // asks for.
    const QRectF visible = visibleRect();
    // Only vertical: a pointer 10 points above a visible top of 150 scrolls up by 10, and one
    // beyond the bottom scrolls down by its distance, rounded up.
    QScrollBar* bar = area->verticalScrollBar();
    if (point.y() < visible.top()) {
        bar->setValue(bar->value() - int(std::ceil(visible.top() - point.y())));
    } else if (point.y() > visible.bottom()) {
        bar->setValue(bar->value() + int(std::ceil(point.y() - visible.bottom())));
    }
}

// A negative index does nothing, and a cell wholly visible stays put. A cell reaching below the
// visible part is scrolled until its bottom meets the visible bottom: y 900, height 100 and a
// 300-point-high visible part give 700; otherwise its top goes to the top. The horizontal position
// always returns to 0.
void DXImageBrowserView::scrollCellToVisibleAtIndex(int index) {
    if (index < 0) {
        return;
    }
    const QRectF r = cellRectAtIndex(unsigned(index));
    const QRectF v = visibleRect();
    if (!r.isEmpty() && v.contains(r)) {
        return;
    }
    qreal y = r.y();
    if (r.bottom() > v.bottom()) {
        y = r.y() + r.height() - v.height();
    }
    scrollToPoint(QPointF(0, y));
}

void DXImageBrowserView::scrollCellToTopAtIndex(int index) {
    if (index < 0) {
        return;
    }
    scrollToPoint(cellRectAtIndex(unsigned(index)).topLeft());
}

// Puts the cell's centre at the visible part's centre: y 900, height 100 and a 300-point-high
// visible part scroll to 800, so the cell spans 900 to 1000 of 800 to 1100.
void DXImageBrowserView::scrollCellToMiddleAtIndex(int index) {
    if (index < 0) {
        return;
    }
    const QRectF r = cellRectAtIndex(unsigned(index));
    const QRectF v = visibleRect();
    scrollToPoint(QPointF(0, r.y() - (v.height() / 2 - r.height() / 2)));
}

void DXImageBrowserView::setCellSizeScaleFactor(float percent) {
    // The anchor is chosen before the re-layout, since the cell in the centre changes once cells
    // change size; the set's first element is the lowest selected index. No anchor becomes -1,
    // which scrolls nowhere.
    const unsigned anchor = m_selectedIndexes.empty() ? indexOfVisibleCellInCenter() : *m_selectedIndexes.begin();
    m_grid.cellSizeScaleFactor = percent;
    recalculateSizes();
    scrollCellToMiddleAtIndex(anchor == DXImageBrowserNotFound ? -1 : int(anchor));
}

// The sender's value is taken as the percentage itself.
void DXImageBrowserView::changeCellSizeScaleFactor(QObject* sender) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(sender)) {
        setCellSizeScaleFactor(float(slider->value()));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(sender)) {
        setCellSizeScaleFactor(float(spin->value()));
    } else if (auto* intSpin = qobject_cast<QSpinBox*>(sender)) {
        setCellSizeScaleFactor(float(intSpin->value()));
    }
}

// Toggling each cell keeps it in step only because cells start with the view's flag and an
// unchanged value returns early. Titles change the row height, so the grid is laid out again,
// unlike for shadows and borders.
void DXImageBrowserView::setDrawImageNames(bool on) {
    if (on == m_drawImageNames) {
        return;
    }
    m_drawImageNames = on;
    for (auto& cell : m_cells) {
        cell->toggleDrawImageNames();
    }
    recalculateSizes();
}

void DXImageBrowserView::setDrawShadow(bool on) {
    if (on == m_drawShadow) {
        return;
    }
    m_drawShadow = on;
    for (auto& cell : m_cells) {
        cell->toggleDrawShadow();
    }
}

void DXImageBrowserView::setDrawBorder(bool on) {
    if (on == m_drawBorder) {
        return;
    }
    m_drawBorder = on;
    for (auto& cell : m_cells) {
        cell->toggleDrawBorder();
    }
}

// The pointers belong to the view and stay valid only until the next reload or clearData.
QList<DXImageBrowserCell*> DXImageBrowserView::cells() const {
    QList<DXImageBrowserCell*> list;
    list.reserve(qsizetype(m_cells.size()));
    for (const auto& cell : m_cells) {
        list.append(cell.get());
    }
    return list;
}

bool DXImageBrowserView::isFirstResponder() const { return window() && window()->focusWidget() == this; }

// An index past the item count yields an empty rectangle and nothing is redrawn.
void DXImageBrowserView::updateCell(unsigned index) {
    const QRectF r = cellRectAtIndex(index);
    if (!r.isEmpty()) {
        update(r.toAlignedRect());
    }
}

// Moves the event filter from the previous parent to the current one, so only the current parent's
// resizes are followed; QPointer makes a deleted previous parent read as null.
void DXImageBrowserView::watchSuperview() {
    QWidget* superview = parentWidget();
    if (superview == m_watchedSuperview) {
        return;
    }
    if (m_watchedSuperview) {
        m_watchedSuperview->removeEventFilter(this);
    }
    m_watchedSuperview = superview;
    if (superview) {
        superview->installEventFilter(this);
    }
}

void DXImageBrowserView::followSuperview() {
    QWidget* superview = parentWidget();
    if (!superview) {
        return;
    }
    // The view is always as wide as its clip view, with or without a data source, so that the
    // first layout already sees the width the grid gets.
    const QSize frame(superview->width(), std::max(height(), superview->height()));
    if (frame != size()) {
        resize(frame);
    }
    setFrameSize(QSizeF(frame));
}

bool DXImageBrowserView::event(QEvent* event) {
    // A new parent must be watched and followed before the base class handles the event.
    if (event->type() == QEvent::ParentChange) {
        watchSuperview();
        followSuperview();
    }
    return QWidget::event(event);
}

// Never consumes the parent's events: they always continue to the base class.
bool DXImageBrowserView::eventFilter(QObject* watched, QEvent* event) {
    // The clip view changed size: follow its width and stay at least as high.
    if (watched == m_watchedSuperview && event->type() == QEvent::Resize) {
        followSuperview();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Whether r meets any rectangle of the region being painted.
bool meetsAny(const QRectF& r, const QRegion& region) {
    for (const QRect& part : region) {
        if (r.intersects(QRectF(part))) {
            return true;
        }
    }
    return false;
}

} // namespace

// The whole region is filled first because WA_OpaquePaintEvent promises Qt that every exposed
// pixel is painted. Rows come from the region's bounding rectangle, and each cell's highlight and
// background are set just before it draws, so selection and background changes reach the cells
// without a reload.
void DXImageBrowserView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    for (const QRect& part : region) {
        painter.fillRect(part, m_backgroundColor);
    }

    if (!m_cells.empty()) {
        const QRectF dirty(event->rect());
        const auto [firstRow, lastRow] = m_grid.rowsToDraw(dirty);
        const unsigned columns = m_grid.columnCount;
        const size_t count = m_cells.size();
        for (unsigned row = firstRow; row <= lastRow; ++row) {
            for (unsigned column = 0; column < columns; ++column) {
                // Row-major: with 5 columns, row 3 column 2 is item 17; a partial last row stops
                // at the item count.
                const size_t index = size_t(row) * columns + column;
                if (index >= count) {
                    break;
                }
                const QRectF frame = m_grid.cellFrame(unsigned(index));
                if (!meetsAny(frame, region)) {
                    continue;
                }
                DXImageBrowserCell& cell = *m_cells[index];
                cell.setHighlighted(m_selectedIndexes.count(unsigned(index)) != 0);
                cell.setBackgroundColor(m_backgroundColor);
                cell.drawWithFrame(painter, frame, this);
            }
        }
    }

    // The rubber band is drawn last, over the cells, without antialiasing so its one-pixel outline
    // stays sharp.
    if (m_mouseOperation == MouseRubberBand && !m_selectionRect.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(m_selectionRect, QColor::fromRgbF(0.666f, 0.666f, 0.666f, 0.25f));
        painter.setPen(QPen(QColor::fromRgbF(0.95f, 0.95f, 0.95f, 0.75f), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_selectionRect);
    }
}
