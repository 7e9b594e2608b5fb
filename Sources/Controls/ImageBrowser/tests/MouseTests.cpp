#include "BrowserFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {

std::vector<unsigned> selected(const DXImageBrowserView& view) {
    const std::set<unsigned>* set = view.selectedIndexes();
    return set ? std::vector<unsigned>(set->begin(), set->end()) : std::vector<unsigned>{};
}

class Mouse : public BrowserTest {
protected:
    void send(QEvent::Type type, QPointF pos, Qt::KeyboardModifiers modifiers = {}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, view->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(view, &event);
    }
    void click(QPointF pos, Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonPress, pos, modifiers);
        send(QEvent::MouseButtonRelease, pos, modifiers);
    }
    void clickItem(unsigned index, Qt::KeyboardModifiers modifiers = {}) { click(imageCentre(index), modifiers); }
    void doubleClickItem(unsigned index) {
        const QPointF p = imageCentre(index);
        click(p);
        send(QEvent::MouseButtonDblClick, p);
        send(QEvent::MouseButtonRelease, p);
    }
    // A point in the padding of item 0: inside its cell frame, outside its picture.
    QPointF paddingOfFirstCell() const { return view->cellRectAtIndex(0).topLeft() + QPointF(3, 3); }
};

TEST_F(Mouse, ClicksFollowTheSelectionRules) {
    load(40);
    clickItem(1);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{1}));
    EXPECT_TRUE(view->hasFocus() || view->isFirstResponder());
    clickItem(5);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{5}));
    clickItem(7, Qt::ControlModifier); // Command adds…
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{5, 7}));
    clickItem(5, Qt::ControlModifier); // …and removes
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7}));
    clickItem(10, Qt::ShiftModifier); // Shift extends from the anchor
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7, 8, 9, 10}));
    EXPECT_EQ(view->lastSelectedIndex(), 10u);
    clickItem(8, Qt::ShiftModifier); // a selected item changes nothing
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7, 8, 9, 10}));
    clickItem(8); // a plain click on a member keeps the whole selection
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7, 8, 9, 10}));
    clickItem(3); // a plain click elsewhere leaves only that one
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{3}));
    click(paddingOfFirstCell()); // the padding hits nothing: the click clears
    EXPECT_EQ(view->indexOfMousePoint(paddingOfFirstCell()), DXImageBrowserNotFound);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    clickItem(6, Qt::ShiftModifier); // Shift without an anchor selects just the item
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{6}));
}

TEST_F(Mouse, APlainClickOnOneOfFiveKeepsAllFive) {
    load(40);
    for (unsigned i : {2u, 4u, 6u, 8u, 10u}) {
        clickItem(i, Qt::ControlModifier);
    }
    clickItem(6);
    EXPECT_EQ(view->numberOfSelectedItems(), 5u);
}

TEST_F(Mouse, SingleSelectionKeepsAtMostOneItem) {
    view->setAllowsMultipleSelection(false);
    load(40);
    clickItem(2);
    clickItem(6, Qt::ShiftModifier);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{6}));
    clickItem(6, Qt::ControlModifier); // Command on the selected item deselects it
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    // A rubber band over eight items leaves the last it selects.
    send(QEvent::MouseButtonPress, QPointF(3, 3));
    send(QEvent::MouseMove, QPointF(399, 150));
    send(QEvent::MouseButtonRelease, QPointF(399, 150));
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7}));
}

TEST_F(Mouse, ADragStartsOnlyPastSixPoints) {
    load(40);
    const QPointF down = imageCentre(2);
    send(QEvent::MouseButtonPress, down);
    EXPECT_EQ(view->mouseOperation(), DXImageBrowserView::MouseClickOnItem);
    send(QEvent::MouseMove, down + QPointF(6, 0));
    send(QEvent::MouseMove, down + QPointF(0, -6));
    EXPECT_EQ(view->mouseOperation(), DXImageBrowserView::MouseClickOnItem);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    send(QEvent::MouseMove, down + QPointF(0, 6.5));
    // The drag selects the pressed item; this data source writes no drags, so none starts.
    EXPECT_EQ(view->mouseOperation(), DXImageBrowserView::MouseDraggingOut);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2}));
    send(QEvent::MouseButtonRelease, down + QPointF(0, 6.5));
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2}));
}

TEST_F(Mouse, RubberBandSelectsTheItemsItCrossesOnRelease) {
    load(40);
    clickItem(20);
    // Pressing on empty space clears the selection unless Shift or Command is held.
    send(QEvent::MouseButtonPress, QPointF(3, 3));
    EXPECT_EQ(view->mouseOperation(), DXImageBrowserView::MouseRubberBand);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    send(QEvent::MouseMove, QPointF(200, 150));
    EXPECT_EQ(view->selectionRect(), QRectF(3, 3, 197, 147));
    EXPECT_EQ(view->selectedIndexes(), nullptr); // nothing changes while dragging
    send(QEvent::MouseButtonRelease, QPointF(200, 150));
    // Pictures of columns 0 and 1 start at x 22 and 120; column 2's at 218.
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{0, 1, 4, 5}));
    EXPECT_TRUE(view->selectionRect().isNull());

    // With Command the band toggles and keeps what it does not cross.
    send(QEvent::MouseButtonPress, QPointF(3, 3), Qt::ControlModifier);
    send(QEvent::MouseMove, QPointF(390, 60), Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, QPointF(390, 60), Qt::ControlModifier);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2, 3, 4, 5}));
}

TEST_F(Mouse, RubberBandScrollsWhenDraggedPastTheEdge) {
    load(100);
    send(QEvent::MouseButtonPress, QPointF(3, 3));
    send(QEvent::MouseMove, QPointF(200, 340));
    EXPECT_EQ(scrollY(), 40);
    QApplication::processEvents(); // the row scrolled in is painted
    send(QEvent::MouseButtonRelease, QPointF(200, 340));
    // Pictures of row 4 start at y 317: rows 0…4 of columns 0 and 1.
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{0, 1, 4, 5, 8, 9, 12, 13, 16, 17}));
}

// Receives the double-click action.
class ActionTarget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(QObject* sender) { senders.append(sender); }
    QList<QObject*> senders;
};

TEST_F(Mouse, DoubleClicksAreIgnoredUnlessAsked) {
    load(40);
    ActionTarget target;
    view->setTarget(&target);
    view->setDoubleClickAction("open:");
    doubleClickItem(3);
    EXPECT_TRUE(delegate.doubleClicks.empty());
    EXPECT_TRUE(target.senders.isEmpty());
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{3})); // the first click still selects

    view->setIgnoresMultiClick(false);
    doubleClickItem(5);
    EXPECT_EQ(delegate.doubleClicks, (std::vector<unsigned>{5}));
    EXPECT_EQ(target.senders, (QList<QObject*>{view}));
}

TEST_F(Mouse, ContextMenuSelectsTheItemUnderThePointer) {
    load(40);
    QMenu menu;
    view->setMenu(&menu);
    view->selectItemAtIndex(1);
    view->selectItemAtIndex(2);
    EXPECT_EQ(view->menuForEvent(imageCentre(2)), &menu);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{1, 2})); // a selected item keeps the rest
    EXPECT_EQ(view->menuForEvent(imageCentre(7)), &menu);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{7}));
    EXPECT_EQ(view->menuForEvent(paddingOfFirstCell()), &menu);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
}

TEST_F(Mouse, ASwitchedOffBrowserIgnoresMouseDown) {
    load(40);
    view->setBrowserEnabled(false);
    clickItem(4);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    EXPECT_EQ(view->mouseOperation(), DXImageBrowserView::MouseNone);
}

} // namespace

#include "MouseTests.moc"
