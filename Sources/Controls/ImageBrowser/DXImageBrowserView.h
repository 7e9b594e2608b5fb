#pragma once

#include "DXImageBrowserTypes.h"
#include "ImageBrowserGrid.h"

#include <Observation.h>

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

class DXImageBrowserCell;
class DXImageBrowserDataSource;
class DXImageBrowserDelegate;
class DXImageBrowserItem;
class QAbstractScrollArea;

class QMimeData;

// The grid browser: a collection of images as thumbnails, one cell per item, row by row in as
// many columns as the width holds, with optional titles, shadows and borders, a selection,
// scrolling, dragging out and dropping files in.
//
// It is the widget of a scroll area (its parent is the scroll area's viewport, the clip view):
// it follows the viewport's width, is at least as high as the viewport, and paints only the
// cells a repaint exposes, so a grid of many thousands of items scrolls and resizes smoothly.
// The owner is its data source and delegate and calls reloadData() whenever its item count
// changes, and reloadDataAtIndex() when one thumbnail arrives. Main thread only.
class DXImageBrowserView : public QWidget {
    Q_OBJECT
public:
    // What a mouse gesture is doing, from mouse-down to mouse-up.
    enum MouseOperation {
        MouseNone = 0,
        MouseDragStarting = 1,
        MouseDraggingOut = 2,
        MouseRubberBand = 3,
        MouseClickOnItem = 4,
        MouseMultiClickOnItem = 5,
    };

    explicit DXImageBrowserView(QWidget* parent = nullptr);
    ~DXImageBrowserView() override;

    // --- Data and client interfaces --------------------------------------------------------
    DXImageBrowserDataSource* dataSource() const { return m_dataSource; }
    // Reloads when the data source changes.
    void setDataSource(DXImageBrowserDataSource* dataSource);
    DXImageBrowserDelegate* delegate() const { return m_delegate; }
    // The delegate hears "DXImageBrowserSelectionDidChange" from this view.
    void setDelegate(DXImageBrowserDelegate* delegate);

    // Makes the cell of one item; a subclass of the view may make a subclass of the cell.
    virtual std::unique_ptr<DXImageBrowserCell> makeCell(std::shared_ptr<DXImageBrowserItem> item) const;

    // Applies the zoom control's value once the owner has wired the view up.
    void awakeFromNib();

    // Rebuilds every cell (scrolls to the top and clears the selection).
    void reloadData();
    // Refreshes the cell of one item whose thumbnail or title changed; redraws only that cell.
    void reloadDataAtIndex(unsigned index);
    void clearData();
    void recalculateSizes();
    // Lays the grid out for `size`'s width (the height is not used) and sizes the view to the
    // viewport's width and at least its height.
    void setFrameSize(const QSizeF& size);

    // --- Geometry ---------------------------------------------------------------------------
    unsigned rowCount() const { return m_grid.rowCount; }
    unsigned columnCount() const { return m_grid.columnCount; }
    QSizeF maxCellSize() const { return m_grid.maxCellSize; }
    void setMaxCellSize(const QSizeF& size) { m_grid.maxCellSize = size; }
    QSizeF minCellSize() const { return m_grid.minCellSize; }
    void setMinCellSize(const QSizeF& size) { m_grid.minCellSize = size; }
    QSizeF cellSize() const { return m_grid.cellSize; }
    void setCellSize(const QSizeF& size) { m_grid.cellSize = size; }
    QSizeF cellPadding() const { return m_grid.cellPadding; }
    void setCellPadding(const QSizeF& padding) { m_grid.cellPadding = padding; }
    QSizeF innerCellPadding() const { return m_innerCellPadding; }
    void setInnerCellPadding(const QSizeF& padding) { m_innerCellPadding = padding; }
    QSizeF cellSpacing() const { return m_grid.cellSpacing; }
    void setCellSpacing(const QSizeF& spacing) { m_grid.cellSpacing = spacing; }
    QSizeF viewMargin() const { return m_grid.viewMargin; }
    void setViewMargin(const QSizeF& margin) { m_grid.viewMargin = margin; }
    bool hasFlexibleXCellSpacing() const { return m_grid.hasFlexibleXCellSpacing; }
    void setHasFlexibleXCellSpacing(bool on) { m_grid.hasFlexibleXCellSpacing = on; }

    float cellSizeScaleFactor() const { return m_grid.cellSizeScaleFactor; }
    // Zooms, keeping the first selected item (or the one in the centre) in the middle.
    void setCellSizeScaleFactor(float percent);
    // Zooms to the value of a slider or spin box; other senders are ignored.
    void changeCellSizeScaleFactor(QObject* sender);
    QWidget* zoomSlider() const { return m_zoomSlider; }
    void setZoomSlider(QWidget* slider) { m_zoomSlider = slider; }

    // The frame of an item's cell, rounded outward to whole points; empty for an index that is
    // not below the item count.
    QRectF cellRectAtIndex(unsigned index) const;
    DXImageBrowserRange rangeOfVisibleCells() const;
    unsigned indexOfVisibleCellInCenter() const;
    // The part of the view inside its viewport.
    QRectF visibleRect() const;

    void scrollCellToVisibleAtIndex(int index);
    void scrollCellToTopAtIndex(int index);
    void scrollCellToMiddleAtIndex(int index);

    // --- Look ---------------------------------------------------------------------------------
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    QColor selectionColor() const { return m_selectionColor; }
    // Reaches the cells made by later reloads.
    void setSelectionColor(const QColor& color) { m_selectionColor = color; }
    float cellSelectionCornerRadius() const { return m_cellSelectionCornerRadius; }
    void setCellSelectionCornerRadius(float radius) { m_cellSelectionCornerRadius = radius; }
    bool drawImageNames() const { return m_drawImageNames; }
    // Titles change the cells' height: the grid is laid out again.
    void setDrawImageNames(bool on);
    bool drawShadow() const { return m_drawShadow; }
    void setDrawShadow(bool on);
    bool drawBorder() const { return m_drawBorder; }
    void setDrawBorder(bool on);

    QList<DXImageBrowserCell*> cells() const;
    unsigned numberOfCells() const { return unsigned(m_cells.size()); }

    // Whether the view has its window's keyboard focus (it then shows the selection colour).
    bool isFirstResponder() const;

    // --- Selection --------------------------------------------------------------------------
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }

    void selectItemAtIndex(unsigned index);
    void deselectItemAtIndex(unsigned index);
    void toggleSelectionOfItemAtIndex(unsigned index);
    void selectItemsFromIndex(unsigned from, unsigned to);
    // Also the actions "selectAll:", "deselectAll:" and "deselect:" of the action chain (the
    // sender is ignored).
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void deselect() { deselectAll(); }
    bool isSelectedItemAtIndex(unsigned index) const;
    unsigned numberOfSelectedItems() const { return unsigned(m_selectedIndexes.size()); }
    unsigned numberOfSelectedCells() const { return numberOfSelectedItems(); }
    // The lowest selected index, DXImageBrowserNotFound when none.
    unsigned indexOfSelectedItem() const;
    // The view's own selection set while it is not empty; null when nothing is selected.
    const std::set<unsigned>* selectedIndexes() const;
    QList<DXImageBrowserCell*> selectedCells() const;
    DXImageBrowserCell* selectedCell() const;
    // The anchor of Shift-clicks and arrow keys; DXImageBrowserNotFound when there is none.
    unsigned lastSelectedIndex() const { return m_lastSelectedIndex; }
    void postSelectionDidChangeNotification();

    // --- Mouse, keyboard, menu --------------------------------------------------------------
    // Mouse-down is ignored while the browser is switched off (keys and drops still work).
    // Named apart from QWidget's enabled state, which would switch off all input.
    bool isBrowserEnabled() const { return m_enabled; }
    void setBrowserEnabled(bool on) { m_enabled = on; }
    bool ignoresMultiClick() const { return m_ignoresMultiClick; }
    void setIgnoresMultiClick(bool on) { m_ignoresMultiClick = on; }
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    // The action sent to the target on a double click, as the action chain names it ("open:").
    QString doubleClickAction() const { return m_doubleClickAction; }
    void setDoubleClickAction(const QString& action) { m_doubleClickAction = action; }
    QMenu* menu() const { return m_menu; }
    void setMenu(QMenu* menu) { m_menu = menu; }

    // The item whose drawn image or title holds p (view coordinates), or DXImageBrowserNotFound.
    unsigned indexOfMousePoint(const QPointF& p) const;
    // Selects the item under p unless it is selected already, and answers the view's menu.
    QMenu* menuForEvent(const QPointF& p);
    bool sendAction(const QString& action, QObject* target);

    MouseOperation mouseOperation() const { return m_mouseOperation; }
    QRectF selectionRect() const { return m_selectionRect; }

    // --- Drag and drop ----------------------------------------------------------------------
    // The picture dragged out: the selected cells' images where they are on screen.
    QImage createDragImageForVisibleRect(const QRectF& visibleRect, const QSizeF& size);
    // Dropping file names: the operation offered, and the drop itself.
    Qt::DropAction draggingEntered(const QMimeData* pasteboard) const;
    Qt::DropAction draggingUpdated(const QMimeData* pasteboard) const;
    bool prepareForDragOperation(const QMimeData* pasteboard) const;
    bool performDragOperation(const QMimeData* pasteboard);
    // The local file paths a pasteboard carries (an empty list when it carries none).
    static QStringList filenamesOnPasteboard(const QMimeData* pasteboard);

protected:
    // Starts the drag out: `image` with its top-left corner at `topLeft` (view coordinates)
    // while the pointer is at `pointer`. The drag runs a nested event loop; tests replace this
    // to hand the pasteboard to a drop target in-process.
    virtual void dragImage(const QImage& image, const QPointF& topLeft, const QPointF& pointer,
                           std::unique_ptr<QMimeData> pasteboard);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    unsigned itemCount() const;
    QAbstractScrollArea* enclosingScrollArea() const;
    QSizeF superviewSize() const;
    void watchSuperview();
    void followSuperview();
    void scrollToPoint(const QPointF& point);
    void autoscroll(const QPointF& point);
    void updateCell(unsigned index);
    void mouseDown(QMouseEvent* event, int clickCount);
    void mouseDragged(QMouseEvent* event);
    void startDragOut(QMouseEvent* event);
    void finishRubberBand(bool command);
    void keyDown(QKeyEvent* event);
    void scrollToLimitedIndex(long long index);

    ImageBrowserGrid m_grid;
    QSizeF m_innerCellPadding{7, 7};
    QColor m_backgroundColor;
    QColor m_selectionColor;
    float m_cellSelectionCornerRadius = 6;
    bool m_drawImageNames = false;
    bool m_drawShadow = false;
    bool m_drawBorder = true;
    bool m_allowsMultipleSelection = true;
    QPointer<QWidget> m_zoomSlider;
    DXImageBrowserDataSource* m_dataSource = nullptr;
    DXImageBrowserDelegate* m_delegate = nullptr;
    platform::Observation m_delegateObservation;
    bool m_hasCells = false; // cells exist from the first reload on, even when there are none
    std::vector<std::unique_ptr<DXImageBrowserCell>> m_cells;
    std::set<unsigned> m_selectedIndexes;
    unsigned m_lastSelectedIndex = DXImageBrowserNotFound;
    QRectF m_selectionRect;
    QPointF m_mouseDownPoint;
    MouseOperation m_mouseOperation = MouseNone;
    bool m_enabled = true;
    bool m_ignoresMultiClick = true;
    QPointer<QObject> m_target;
    QString m_doubleClickAction;
    QPointer<QMenu> m_menu;
    QPointer<QWidget> m_watchedSuperview;
};
