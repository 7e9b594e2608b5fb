// The image browser's selection, mouse gestures, keyboard, context menu and drag and drop.
#include "DXImageBrowserView.h"

#include "DXImageBrowserCell.h"
#include "DXImageBrowserDataSource.h"
#include "DXImageBrowserDelegate.h"
#include "DXImageBrowserItem.h"

#include <ActionChain.h>
#include <KeyCodes.h>
#include <NotificationCenter.h>
#include <Sheet.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// A pointer must move further than this along either axis before a click becomes a drag.
constexpr qreal kDragThreshold = 6;
// The rubber band is redrawn with this much room round it (its stroke and antialiasing).
constexpr qreal kRubberBandSlop = 3;

// Rectangles meet only when both have an area, as the rubber band's zero rectangle must meet
// nothing.
bool meets(const QRectF& a, const QRectF& b) { return !a.isEmpty() && !b.isEmpty() && a.intersects(b); }

// Translates Qt's modifier set into the platform's flag word, so the Command and Shift tests below
// use the platform's masks rather than Qt's own.
quint32 modifierFlags(Qt::KeyboardModifiers modifiers) {
    return platform::KeyCodes::modifierFlagsForQtModifiers(modifiers);
}

bool isCommand(Qt::KeyboardModifiers modifiers) {
    return modifierFlags(modifiers) & platform::KeyCodes::CommandKeyMask;
}

bool isShift(Qt::KeyboardModifiers modifiers) { return modifierFlags(modifiers) & platform::KeyCodes::ShiftKeyMask; }

} // namespace

// --- Selection ---------------------------------------------------------------------------------

void DXImageBrowserView::postSelectionDidChangeNotification() {
    // Posts with this view as the notification's object; each method below that changes the
    // selection set calls this once it has made its change.
    platform::NotificationCenter::defaultCenter().postNotificationName(DXImageBrowserSelectionDidChangeNotification,
                                                                       this);
}

// In single-selection mode the old selection is cleared before the checks, so an out-of-range
// index there leaves nothing selected, and reselecting the one selected item clears it, adds it
// back and notifies twice.
void DXImageBrowserView::selectItemAtIndex(unsigned index) {
    if (!m_allowsMultipleSelection) {
        deselectAll();
    }
    // A duplicate or out-of-range index changes nothing: no repaint, no notification, and the
    // anchor stays where it was.
    if (index >= itemCount() || m_selectedIndexes.count(index)) {
        return;
    }
    m_selectedIndexes.insert(index);
    // m_lastSelectedIndex is the anchor that Shift-click and the arrow keys extend from.
    m_lastSelectedIndex = index;
    updateCell(index);
    postSelectionDidChangeNotification();
}

void DXImageBrowserView::deselectItemAtIndex(unsigned index) {
    auto found = m_selectedIndexes.find(index);
    if (found == m_selectedIndexes.end()) {
        return;
    }
    // erase returns the next greater index. For example, with {2, 5, 9} selected and the anchor on
    // 5, removing 5 leaves next on 9, so the anchor becomes 2; removing 2 from {2, 9} leaves next
    // at begin, so the anchor becomes 9.
    auto next = m_selectedIndexes.erase(found);
    if (m_lastSelectedIndex == index) {
        // The anchor moves to the nearest selected index below, else the nearest above.
        if (next != m_selectedIndexes.begin()) {
            m_lastSelectedIndex = *std::prev(next);
        } else if (next != m_selectedIndexes.end()) {
            m_lastSelectedIndex = *next;
        } else {
            m_lastSelectedIndex = DXImageBrowserNotFound;
        }
    }
    updateCell(index);
    postSelectionDidChangeNotification();
}

void DXImageBrowserView::toggleSelectionOfItemAtIndex(unsigned index) {
    if (isSelectedItemAtIndex(index)) {
        deselectItemAtIndex(index);
    } else {
        selectItemAtIndex(index);
    }
}

// Selects the inclusive range between the two ends, clipped to the last item, and leaves the
// anchor on to. With 5 items, from 7 and to 3 give lo 3 and hi 4, so items 3 and 4 are selected
// and the anchor is 3.
void DXImageBrowserView::selectItemsFromIndex(unsigned from, unsigned to) {
    if (!m_allowsMultipleSelection) {
        deselectAll();
        selectItemAtIndex(to);
        return;
    }
    // With one end missing, only the other end is selected; with both missing, only the anchor is
    // cleared.
    if (from == DXImageBrowserNotFound || to == DXImageBrowserNotFound) {
        if (from == DXImageBrowserNotFound && to == DXImageBrowserNotFound) {
            m_lastSelectedIndex = DXImageBrowserNotFound;
            return;
        }
        selectItemAtIndex(from != DXImageBrowserNotFound ? from : to);
        return;
    }
    const unsigned n = itemCount();
    if (n == 0) {
        return;
    }
    const unsigned lo = std::min(from, to);
    const unsigned hi = std::min(std::max(from, to), n - 1);
    bool added = false;
    // The lo <= hi test keeps the loop from running when lo is past the last item, for example lo
    // 6 against hi 4.
    for (unsigned i = lo; i <= hi && lo <= hi; ++i) {
        added = m_selectedIndexes.insert(i).second || added;
    }
    m_lastSelectedIndex = to;
    // When every index in the range was already selected, only the anchor moves: nothing is
    // repainted or posted.
    if (!added) {
        return;
    }
    const DXImageBrowserRange visible = rangeOfVisibleCells();
    if (visible.location != DXImageBrowserNotFound) {
        const unsigned first = std::max(lo, visible.location);
        // Only cells inside the visible range are repainted. The end is worked out in 64 bits so
        // that location + length - 1 cannot wrap. With cells 10 to 19 visible and the range 5 to
        // 30, cells 10 to 19 are updated.
        const unsigned last = unsigned(std::min<qint64>(hi, qint64(visible.location) + visible.length - 1));
        for (unsigned i = first; i <= last && first <= last; ++i) {
            updateCell(i);
        }
    }
    postSelectionDidChangeNotification();
}

// Does nothing in single-selection mode. When the set is already full it still clears the anchor,
// so the next Shift-click starts a new selection instead of extending one.
void DXImageBrowserView::selectAll() {
    if (!m_allowsMultipleSelection) {
        return;
    }
    const unsigned n = itemCount();
    if (m_selectedIndexes.size() < n) {
        for (unsigned i = 0; i < n; ++i) {
            // Inserting at end() as a hint suits the ascending order, and indexes that are already
            // present are skipped.
            m_selectedIndexes.insert(m_selectedIndexes.end(), i);
        }
        // A full repaint replaces one updateCell call for each item.
        update();
        m_lastSelectedIndex = DXImageBrowserNotFound;
        postSelectionDidChangeNotification();
        return;
    }
    m_lastSelectedIndex = DXImageBrowserNotFound;
}

// An empty selection returns before posting, so clearing twice sends only one notification.
// Otherwise each formerly selected cell is queued for repaint before the set is emptied.
void DXImageBrowserView::deselectAll() {
    if (m_selectedIndexes.empty()) {
        return;
    }
    for (unsigned index : m_selectedIndexes) {
        updateCell(index);
    }
    m_selectedIndexes.clear();
    m_lastSelectedIndex = DXImageBrowserNotFound;
    postSelectionDidChangeNotification();
}

bool DXImageBrowserView::isSelectedItemAtIndex(unsigned index) const { return m_selectedIndexes.count(index) != 0; }

// std::set keeps its indexes ordered, so this gives the lowest selected index.
unsigned DXImageBrowserView::indexOfSelectedItem() const {
    return m_selectedIndexes.empty() ? DXImageBrowserNotFound : *m_selectedIndexes.begin();
}

// Returns null instead of an empty set, so callers must test for null before they iterate.
const std::set<unsigned>* DXImageBrowserView::selectedIndexes() const {
    return m_selectedIndexes.empty() ? nullptr : &m_selectedIndexes;
}

// Selected indexes with no cell are skipped, so the list can be shorter than the selection.
QList<DXImageBrowserCell*> DXImageBrowserView::selectedCells() const {
    QList<DXImageBrowserCell*> list;
    for (unsigned index : m_selectedIndexes) {
        if (index < m_cells.size()) {
            list.append(m_cells[index].get());
        }
    }
    return list;
}

// Gives the cell of the lowest selected index, or null when that index has no cell.
DXImageBrowserCell* DXImageBrowserView::selectedCell() const {
    const unsigned index = indexOfSelectedItem();
    return index < m_cells.size() ? m_cells[index].get() : nullptr;
}

// --- Hit test and mouse ------------------------------------------------------------------------

unsigned DXImageBrowserView::indexOfMousePoint(const QPointF& p) const {
    // The grid maps the point to a slot. The slot is rejected when it lies past the items or past
    // the cells built so far.
    const unsigned index = m_grid.slotAtPoint(p);
    if (index == DXImageBrowserNotFound || index >= itemCount() || index >= m_cells.size()) {
        return DXImageBrowserNotFound;
    }
    // Only the image and the title as last drawn count: padding and never-drawn cells miss.
    const DXImageBrowserCell& cell = *m_cells[index];
    if (cell.currentImageRect().contains(p) || cell.currentTitleRect().contains(p)) {
        return index;
    }
    return DXImageBrowserNotFound;
}

// Only the left button starts a gesture; other buttons get QWidget's default handling.
void DXImageBrowserView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mouseDown(event, 1);
}

void DXImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt delivers the second click of a double click here, so that click is treated as a
    // multi-click.
    mouseDown(event, 2);
}

void DXImageBrowserView::mouseDown(QMouseEvent* event, int clickCount) {
    // Clearing the operation and the band first keeps a past gesture from leaking in. A disabled
    // view keeps MouseNone, so the moves and the release that follow do nothing.
    m_mouseOperation = MouseNone;
    m_selectionRect = QRectF();
    if (!m_enabled) {
        return;
    }
    if (!isFirstResponder()) {
        // Taking focus on a press lets the arrow keys work right after a click.
        setFocus(Qt::MouseFocusReason);
    }
    m_mouseDownPoint = event->position();
    const unsigned index = indexOfMousePoint(m_mouseDownPoint);
    if (index == DXImageBrowserNotFound) {
        m_mouseOperation = MouseRubberBand;
        // A press on empty space clears the selection at once unless Shift or Command is held; the
        // rubber band then adds to what is left.
        if (!isShift(event->modifiers()) && !isCommand(event->modifiers())) {
            deselectAll();
        }
    } else if (clickCount < 2) {
        // A press on an item does not change the selection yet: the release or the start of a drag
        // decides it.
        m_mouseOperation = MouseClickOnItem;
    } else if (m_ignoresMultiClick) {
        // With multi-clicks ignored, the operation stays MouseNone, so the release does nothing.
        QWidget::mousePressEvent(event);
    } else {
        m_mouseOperation = MouseMultiClickOnItem;
    }
}

void DXImageBrowserView::mouseMoveEvent(QMouseEvent* event) {
    // Moves without the left button, such as those under mouse tracking, go to QWidget.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    mouseDragged(event);
}

void DXImageBrowserView::mouseDragged(QMouseEvent* event) {
    const QPointF p = event->position();
    const qreal dx = std::abs(p.x() - m_mouseDownPoint.x());
    const qreal dy = std::abs(p.y() - m_mouseDownPoint.y());
    // Works as a state machine. A click becomes MouseDragStarting past the threshold and then
    // recurses, so the same move goes on to MouseDraggingOut and starts the drag. For example, a
    // press at (100, 100) and a move to (104, 107) give dy 7 > 6.
    switch (m_mouseOperation) {
    case MouseClickOnItem:
    case MouseMultiClickOnItem:
        if (dx > kDragThreshold || dy > kDragThreshold) {
            m_mouseOperation = MouseDragStarting;
            mouseDragged(event);
        }
        break;
    case MouseDragStarting:
        m_mouseOperation = MouseDraggingOut;
        startDragOut(event);
        break;
    case MouseRubberBand: {
        // The view autoscrolls before the band is rebuilt from the press point and the pointer.
        autoscroll(p);
        const QRectF old = m_selectionRect;
        // The band is normalised to its top-left corner, so dragging up or left still gives a
        // positive width and height.
        m_selectionRect = QRectF(std::min(m_mouseDownPoint.x(), p.x()), std::min(m_mouseDownPoint.y(), p.y()), dx, dy);
        // Using the union of the old and new bands erases the outline left behind when the band
        // shrinks.
        const QRectF dirty =
            old.united(m_selectionRect).adjusted(-kRubberBandSlop, -kRubberBandSlop, kRubberBandSlop, kRubberBandSlop);
        update(dirty.toAlignedRect());
        break;
    }
    case MouseDraggingOut:
    case MouseNone:
        break;
    }
}

void DXImageBrowserView::startDragOut(QMouseEvent* event) {
    // Dragging an unselected item makes it the only selection; dragging a selected item carries
    // the whole selection. This change stays even when no drag follows.
    const unsigned pressed = indexOfMousePoint(m_mouseDownPoint);
    if (!isSelectedItemAtIndex(pressed)) {
        deselectAll();
        selectItemAtIndex(pressed);
    }
    if (!m_dataSource) {
        return;
    }
    auto pasteboard = std::make_unique<QMimeData>();
    // The data source fills the MIME data. Without a data source, or when it declines, no drag is
    // started.
    if (!m_dataSource->imageBrowserWriteItemsAtIndexes(this, m_selectedIndexes, pasteboard.get())) {
        return; // this data source does not drag
    }
    const QRectF visible = visibleRect();
    const qreal cellHeight = m_grid.cellSize.height();
    // The image is asked for at the visible size plus two cell heights, which leaves one row of
    // room above and one below for partly shown cells.
    const QSizeF requested(visible.width(), visible.height() + 2 * cellHeight);
    const QImage image = createDragImageForVisibleRect(visible, requested);
    const QPointF p = event->position();
    QPointF topLeft;
    // A data source may return another size; such an image is centred on the pointer instead.
    if (QSizeF(image.deviceIndependentSize()) == requested) {
        // The pictures start where the cells are on screen and follow the pointer.
        topLeft = QPointF(visible.x() + (p.x() - m_mouseDownPoint.x()),
                          visible.y() - cellHeight + (p.y() - m_mouseDownPoint.y()));
    } else {
        const QSizeF s = image.deviceIndependentSize();
        topLeft = QPointF(p.x() - s.width() / 2, p.y() - s.height() / 2);
    }
    dragImage(image, topLeft, p, std::move(pasteboard));
}

void DXImageBrowserView::dragImage(const QImage& image, const QPointF& topLeft, const QPointF& pointer,
                                   std::unique_ptr<QMimeData> pasteboard) {
    // Takes ownership of the MIME data and hands it to the QDrag. The hot spot is set only when
    // there is an image.
    auto* drag = new QDrag(this); // Qt deletes the drag when it ends
    drag->setMimeData(pasteboard.release());
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot((pointer - topLeft).toPoint());
    }
    // exec runs the drag until it ends and offers Copy, Link and Move, with Copy as the default.
    drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
}

QImage DXImageBrowserView::createDragImageForVisibleRect(const QRectF& visible, const QSizeF& size) {
    if (m_dataSource) {
        // A data source may supply the whole image; only when it returns nothing is one drawn
        // here.
        if (std::optional<QImage> own = m_dataSource->imageBrowserCreateDragImageForVisibleRect(this, visible, size)) {
            return *own;
        }
    }
    // The image starts transparent, so only the selected cells show in the drag.
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_selectedIndexes.empty()) {
        return image;
    }
    const unsigned n = itemCount();
    const qreal cellHeight = m_grid.cellSize.height();
    QPainter painter(&image);
    for (unsigned index : m_selectedIndexes) {
        // Skips selected items with no cell, past the item count, or whose slot does not meet the
        // visible rect.
        if (index >= m_cells.size() || index >= n || !meets(cellRectAtIndex(index), visible)) {
            continue;
        }
        const DXImageBrowserCell& cell = *m_cells[index];
        const QRectF r = cell.currentImageRect();
        // One cell height of room above and below the visible part.
        const QRectF d(r.x(), r.y() - visible.y() + cellHeight, r.width(), r.height());
        const std::shared_ptr<DXImageBrowserItem>& item = cell.representedImageBrowserItem();
        const QImage picture = item ? item->imageRepresentation() : QImage();
        const QString* type = item ? &item->imageRepresentationType() : nullptr;
        if (picture.isNull()) {
            // An item with no picture is drawn as a translucent grey box in its place.
            painter.fillRect(d, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.7f));
        } else if (type == &NSImageRepresentation || type == &CGImageRepresentation) {
            painter.drawImage(d, picture);
        }
        if (cell.drawBorder()) {
            QPen pen(QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3), 1);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The half-pixel shift puts the 1-pixel border on pixel centres.
            painter.drawRect(d.translated(0.5, -0.5));
        }
    }
    return image;
}

void DXImageBrowserView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF p = event->position();
    // The item under the release point is used, not the one under the press.
    const unsigned index = indexOfMousePoint(p);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int scrollIndex = index == DXImageBrowserNotFound ? -1 : int(index);
    switch (m_mouseOperation) {
    case MouseMultiClickOnItem:
        if (m_delegate) {
            // The delegate hears of the double click before the target action is sent, and then
            // the item is scrolled into view.
            m_delegate->imageBrowserCellWasDoubleClickedAtIndex(this, index);
        }
        sendAction(m_doubleClickAction, m_target);
        scrollCellToVisibleAtIndex(scrollIndex);
        break;
    case MouseClickOnItem:
        // Command toggles the item. Shift extends from the anchor, and an item that is already
        // selected leaves the selection as it is. Without an anchor, Shift starts a new selection
        // at the item.
        if (isCommand(modifiers)) {
            toggleSelectionOfItemAtIndex(index);
        } else if (isShift(modifiers)) {
            if (m_lastSelectedIndex != DXImageBrowserNotFound) {
                if (!isSelectedItemAtIndex(index)) {
                    selectItemsFromIndex(m_lastSelectedIndex, index);
                }
            } else {
                deselectAll();
                selectItemAtIndex(index);
            }
        } else if (!isSelectedItemAtIndex(index)) {
            // A plain click on a member of the selection keeps the whole selection.
            deselectAll();
            selectItemAtIndex(index);
        }
        scrollCellToVisibleAtIndex(scrollIndex);
        break;
    case MouseRubberBand:
        finishRubberBand(isCommand(modifiers));
        break;
    case MouseNone:
    case MouseDragStarting:
    // The drag gestures change nothing on release; the selection was settled when the drag
    // started.
    case MouseDraggingOut:
        break;
    }
}

// A cell counts only when the band meets both its slot and the image or title it last drew.
// Command toggles each cell it meets; otherwise cells are added to the selection.
void DXImageBrowserView::finishRubberBand(bool command) {
    const QRectF band = m_selectionRect;
    if (!band.isEmpty() && !m_cells.empty()) {
        // Only the rows the band crosses can hold cells it meets; they are visited in index
        // order, as a walk over every cell would.
        const auto [firstRow, lastRow] = m_grid.rowsToDraw(band);
        const unsigned columns = m_grid.columnCount;
        const size_t count = std::min<size_t>(m_cells.size(), itemCount());
        for (unsigned row = firstRow; row <= lastRow; ++row) {
            for (unsigned column = 0; column < columns; ++column) {
                // Cells are numbered row by row. With 4 columns and rows 1 to 2, k runs from 4 to
                // 11 and stops at the first index past the cells or items.
                const size_t k = size_t(row) * columns + column;
                if (k >= count) {
                    break;
                }
                const DXImageBrowserCell& cell = *m_cells[k];
                if (meets(band, cellRectAtIndex(unsigned(k)))
                    && (meets(band, cell.currentImageRect()) || meets(band, cell.currentTitleRect()))) {
                    if (command) {
                        toggleSelectionOfItemAtIndex(unsigned(k));
                    } else {
                        selectItemAtIndex(unsigned(k));
                    }
                }
            }
        }
    }
    // The old band area is repainted, with slop, before the band is reset, so its outline
    // disappears.
    update(band.adjusted(-kRubberBandSlop, -kRubberBandSlop, kRubberBandSlop, kRubberBandSlop).toAlignedRect());
    m_selectionRect = QRectF();
}

bool DXImageBrowserView::sendAction(const QString& action, QObject* target) {
    // An empty action name sends nothing and returns false. Otherwise the action chain delivers
    // the action with this view as the argument.
    if (action.isEmpty()) {
        return false;
    }
    return platform::ActionChain::sendAction(action, target, QVariant::fromValue<QObject*>(this));
}

// --- Context menu ------------------------------------------------------------------------------

QMenu* DXImageBrowserView::menuForEvent(const QPointF& p) {
    const unsigned index = indexOfMousePoint(p);
    // A point on no item, or on an item outside the selection, first clears the selection and then
    // selects what is under the point. A right click inside the selection keeps it whole.
    if (!isSelectedItemAtIndex(index)) {
        deselectAll();
        selectItemAtIndex(index);
    }
    return m_menu;
}

void DXImageBrowserView::contextMenuEvent(QContextMenuEvent* event) {
    // A null menu falls back to QWidget's handling; otherwise the menu pops up without blocking,
    // at the event's global position.
    if (QMenu* menu = menuForEvent(QPointF(event->pos()))) {
        menu->popup(event->globalPos());
        event->accept();
    } else {
        QWidget::contextMenuEvent(event);
    }
}

// --- Keyboard ----------------------------------------------------------------------------------

void DXImageBrowserView::focusInEvent(QFocusEvent* event) {
    update(); // the highlight colour follows the focus
    QWidget::focusInEvent(event);
}

void DXImageBrowserView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Every key press goes through keyDown.
void DXImageBrowserView::keyPressEvent(QKeyEvent* event) { keyDown(event); }

void DXImageBrowserView::scrollToLimitedIndex(long long index) {
    // Clamps to the last item and skips negative targets and those above INT_MAX. With 10 items,
    // 15 becomes 9; with no items, nothing scrolls.
    const long long last = (long long)itemCount() - 1; // -1 without items: nothing to scroll to
    const long long limited = std::min(index, last);
    if (limited >= 0 && limited <= INT_MAX) {
        scrollCellToVisibleAtIndex(int(limited));
    }
}

void DXImageBrowserView::keyDown(QKeyEvent* event) {
    // Without a data source every key is swallowed.
    if (!m_dataSource) {
        event->accept();
        return;
    }
    // The delegate may consume a key before the view handles it.
    if (m_delegate && m_delegate->imageBrowserKeyDown(this, event)) {
        event->accept();
        return;
    }
    event->accept();
    const long long n = itemCount();
    const long long columns = m_grid.columnCount;
    const DXImageBrowserRange visible = rangeOfVisibleCells();
    // Without a visible range, paging and scrolling count from item 0.
    const long long loc = visible.location == DXImageBrowserNotFound ? 0 : visible.location;
    const long long len = visible.length;
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    switch (event->key()) {
    case Qt::Key_Escape:
        // While a modal window runs the key is its to cancel with.
        if (!QApplication::activeModalWidget() && !platform::Sheet::modalWindow()) {
            deselectAll();
        } else {
            QWidget::keyPressEvent(event);
        }
        return;
    case Qt::Key_Clear: // Begin: keypad 5 without Num Lock
        scrollToLimitedIndex(0);
        return;
    case Qt::Key_End:
        scrollToLimitedIndex(n - 1);
        return;
    case Qt::Key_PageUp:
        // Example: with 5 columns, 20 visible cells and the first visible at 40, the view scrolls
        // to 25; with the first visible at 10, 15 < 20, so it scrolls to 0.
        if (loc + columns < len) {
            scrollToLimitedIndex(0);
        } else {
            scrollToLimitedIndex(loc - len + columns);
        }
        return;
    case Qt::Key_PageDown:
        // Example: with 100 items, 5 columns, 20 visible cells and the first visible at 40, 60 <
        // 105, so it scrolls to 80 and then to 55.
        if (loc + len >= n + columns) {
            scrollToLimitedIndex(n - 1);
        } else {
            // Past the page, then back so that the former page's last row is at the top.
            scrollToLimitedIndex(loc + 2 * len);
            scrollToLimitedIndex(loc + len - columns);
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        // Keys the view does not use go to QWidget's default handler.
        QWidget::keyPressEvent(event);
        return;
    }

    const int key = event->key();
    // Without an anchor, the arrows only scroll by one row or one item from the first visible
    // cell, and nothing is selected.
    if (m_lastSelectedIndex == DXImageBrowserNotFound) {
        if (key == Qt::Key_Up && loc >= columns) {
            scrollToLimitedIndex(loc - columns);
        } else if (key == Qt::Key_Down && loc + columns < n) {
            scrollToLimitedIndex(loc + columns);
        } else if (key == Qt::Key_Left && loc > 0) {
            scrollToLimitedIndex(loc - 1);
        } else if (key == Qt::Key_Right && loc + 1 < n) {
            scrollToLimitedIndex(loc + 1);
        }
        return;
    }

    const long long a = m_lastSelectedIndex;
    long long t = -1;
    // With 4 columns and the anchor on 6, Up targets 2, Left 5, Right 7 and Down 10 when there are
    // more than 10 items. At an edge the target stays -1 and the key does nothing.
    if (key == Qt::Key_Up && a >= columns) {
        t = a - columns;
    } else if (key == Qt::Key_Down && a + columns < n) {
        t = a + columns;
    } else if (key == Qt::Key_Left && a > 0) {
        t = a - 1;
    } else if (key == Qt::Key_Right && a + 1 < n) {
        t = a + 1;
    }
    if (t < 0) {
        return;
    }
    if (isShift(modifiers)) {
        // Shift extends from the anchor to the target, and selectItemsFromIndex moves the anchor
        // to the target. Command adds the target to the selection without clearing it.
        selectItemsFromIndex(unsigned(a), unsigned(t));
    } else {
        if (!isCommand(modifiers)) {
            deselectAll();
        }
        selectItemAtIndex(unsigned(t));
    }
    scrollToLimitedIndex(t);
}

// --- Dropping files ----------------------------------------------------------------------------

QStringList DXImageBrowserView::filenamesOnPasteboard(const QMimeData* pasteboard) {
    QStringList paths;
    // A null pasteboard, or one without URLs, gives an empty list; URLs that are not local files
    // are dropped.
    if (!pasteboard || !pasteboard->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : pasteboard->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

Qt::DropAction DXImageBrowserView::draggingEntered(const QMimeData* pasteboard) const {
    // Entering is judged just as each later move is.
    return draggingUpdated(pasteboard);
}

Qt::DropAction DXImageBrowserView::draggingUpdated(const QMimeData* pasteboard) const {
    // Copy is offered only when at least one local file is carried.
    return filenamesOnPasteboard(pasteboard).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool DXImageBrowserView::prepareForDragOperation(const QMimeData* pasteboard) const {
    return !filenamesOnPasteboard(pasteboard).isEmpty();
}

bool DXImageBrowserView::performDragOperation(const QMimeData* pasteboard) {
    const QStringList paths = filenamesOnPasteboard(pasteboard);
    if (paths.isEmpty()) {
        return false;
    }
    bool handled = false;
    if (m_delegate) {
        // The delegate is first offered only the first path. When it declines, the whole list is
        // offered. Without a delegate the drop fails.
        handled = m_delegate->imageBrowserDroppedPath(this, paths.first());
        if (handled) {
            return true;
        }
        return m_delegate->imageBrowserDroppedPaths(this, paths);
    }
    return handled;
}

// Only an accepted enter event lets Qt deliver the later move and drop events to this view.
void DXImageBrowserView::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action = draggingEntered(event->mimeData());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void DXImageBrowserView::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = draggingUpdated(event->mimeData());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// The drop is checked again here, and it is accepted as a copy only when the delegate took the
// paths.
void DXImageBrowserView::dropEvent(QDropEvent* event) {
    if (!prepareForDragOperation(event->mimeData())) {
        event->ignore();
        return;
    }
    if (performDragOperation(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
