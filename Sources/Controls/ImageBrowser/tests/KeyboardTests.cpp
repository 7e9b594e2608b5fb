#include "BrowserFixture.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

namespace {

std::vector<unsigned> selected(const DXImageBrowserView& view) {
    const std::set<unsigned>* set = view.selectedIndexes();
    return set ? std::vector<unsigned>(set->begin(), set->end()) : std::vector<unsigned>{};
}

class Keyboard : public BrowserTest {
protected:
    // Sends a key and answers whether the view kept it (false: passed on to its parents).
    bool press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &event);
        return event.isAccepted();
    }
};

TEST_F(Keyboard, ShiftArrowsExtendFromTheAnchor) {
    load(40); // 4 columns
    view->selectItemAtIndex(2);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2, 3, 4, 5, 6}));
    EXPECT_EQ(view->lastSelectedIndex(), 6u);
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2, 3, 4, 5, 6})); // Shift only adds
    EXPECT_EQ(view->lastSelectedIndex(), 5u);
}

TEST_F(Keyboard, ArrowsMoveTheSelection) {
    load(40);
    view->selectItemAtIndex(5);
    press(Qt::Key_Down);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{9}));
    press(Qt::Key_Right, Qt::ControlModifier); // Command adds the target
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{9, 10}));
    press(Qt::Key_Up);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{6}));
    press(Qt::Key_Left);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{5}));

    // At the edges nothing happens.
    view->deselectAll();
    view->selectItemAtIndex(0);
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{0}));
    view->deselectAll();
    view->selectItemAtIndex(39);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{39}));
}

TEST_F(Keyboard, WithoutAnAnchorArrowsOnlyScroll) {
    load(100);
    area->verticalScrollBar()->setValue(750); // first visible row 10: item 40
    press(Qt::Key_Up);
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(36).y()));
    EXPECT_EQ(view->selectedIndexes(), nullptr);
}

TEST_F(Keyboard, BeginEndAndPagesScrollWithoutSelecting) {
    load(100); // 25 rows of 75; 300 visible
    view->selectItemAtIndex(50);
    area->verticalScrollBar()->setValue(0);
    press(Qt::Key_End);
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(99).bottom()) - 300);
    EXPECT_TRUE(press(Qt::Key_Clear)); // Begin
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(0).y()));
    // Page down: past the page to item 40, then back so that item 16 (the old page's last
    // row) is at the top.
    press(Qt::Key_PageDown);
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(16).y()));
    press(Qt::Key_PageUp);
    EXPECT_EQ(scrollY(), int(view->cellRectAtIndex(0).y()));
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{50}));

    // Home is not the view's: it goes on to the parents and changes nothing.
    area->verticalScrollBar()->setValue(500);
    EXPECT_FALSE(press(Qt::Key_Home));
    EXPECT_EQ(scrollY(), 500);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{50}));
}

TEST_F(Keyboard, EscapeClearsTheSelectionUnlessAModalWindowRuns) {
    load(40);
    view->selectItemAtIndex(3);
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&modal));
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(press(Qt::Key_Escape)); // passed on, so that the modal window can cancel
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{3}));
    modal.hide();
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(view->selectedIndexes(), nullptr);
}

TEST_F(Keyboard, TheDelegateSeesKeysFirst) {
    load(40);
    view->selectItemAtIndex(3);
    delegate.handlesKeys = true;
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{3}));
    delegate.handlesKeys = false;
    press(Qt::Key_Right);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{4}));
    EXPECT_FALSE(press(Qt::Key_A)); // other keys go on
}

TEST_F(Keyboard, NoItemsOrNoDataSourceDoNothing) {
    load(0);
    EXPECT_TRUE(press(Qt::Key_End));
    EXPECT_TRUE(press(Qt::Key_PageDown));
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(scrollY(), 0);
    view->setDataSource(nullptr);
    EXPECT_TRUE(press(Qt::Key_Escape)); // consumed
}

} // namespace
