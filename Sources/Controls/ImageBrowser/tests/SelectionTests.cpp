/*
 * Exercises the selection rules of DXImageBrowserView on the fixture's loaded items: which calls
 * count as a change, how each change reaches both the "DXImageBrowserSelectionDidChange"
 * notification and the delegate, how the anchor returned by lastSelectedIndex() moves, and how
 * ranges, select-all and single-selection mode behave. Each test starts from a fresh fixture, so
 * the delegate's counters begin at zero.
 */
#include "BrowserFixture.h"

#include <ActionChain.h>
#include <NotificationCenter.h>

namespace {

using Selection = BrowserTest;

// Turns the view's selection set into an ascending vector; a null set, which the view returns when
// nothing is selected, becomes an empty vector so tests can compare it directly.
std::vector<unsigned> selected(const DXImageBrowserView& view) {
    const std::set<unsigned>* set = view.selectedIndexes();
    return set ? std::vector<unsigned>(set->begin(), set->end()) : std::vector<unsigned>{};
}

// One real change posts exactly one notification before the call returns, with the view as object
// and no user info, and the delegate sees one change from the view.
TEST_F(Selection, SelectingPostsSynchronouslyOncePerChange) {
    load(20);
    int seen = 0;
    platform::Observation observer = platform::NotificationCenter::defaultCenter().addObserverForName(
        "DXImageBrowserSelectionDidChange", view, [&](const platform::Notification& note) {
            EXPECT_EQ(note.object, view);
            EXPECT_TRUE(note.userInfo.isEmpty());
            ++seen;
        });
    view->selectItemAtIndex(3);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(delegate.lastSender, view);
    // None of these three alters the selection, so nothing is posted and the anchor stays at 3.
    view->selectItemAtIndex(3);   // already selected
    view->selectItemAtIndex(20);  // not an item
    view->deselectItemAtIndex(7); // not selected
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(view->lastSelectedIndex(), 3u);
    view->selectItemAtIndex(5);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{3, 5}));
    // The lowest selected index, 3, is reported here, not the most recent one, 5.
    EXPECT_EQ(view->indexOfSelectedItem(), 3u);
    EXPECT_EQ(view->selectedCell(), view->cells()[3]);
    EXPECT_EQ(view->selectedCells(), (QList<DXImageBrowserCell*>{view->cells()[3], view->cells()[5]}));
    EXPECT_EQ(view->numberOfSelectedItems(), 2u);
}

// With multiple selection off, moving from item 1 to item 2 counts as two changes, clearing 1 and
// then selecting 2, so the total goes from 1 to 3.
TEST_F(Selection, SingleSelectionPostsTwiceForAChangeOfItem) {
    view->setAllowsMultipleSelection(false);
    load(20);
    view->selectItemAtIndex(1);
    EXPECT_EQ(delegate.selectionChanges, 1);
    view->selectItemAtIndex(2);
    EXPECT_EQ(delegate.selectionChanges, 3);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2}));
    // Even an invalid index clears the selection first.
    view->selectItemAtIndex(99);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    // selectAll() does nothing in single-selection mode, so the empty selection stays null.
    view->selectAll();
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    view->selectItemsFromIndex(3, 6);
    // A range in single-selection mode keeps only its far end.
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{6}));
}

// Selected {2, 5, 9} with anchor 5: removing 5 moves the anchor to 2, the nearest below; removing
// 2 leaves nothing below, so it moves up to 9; removing 9 leaves no anchor.
TEST_F(Selection, DeselectingMovesTheAnchorToTheNearestBelowThenAbove) {
    load(20);
    view->selectItemAtIndex(2);
    view->selectItemAtIndex(9);
    view->selectItemAtIndex(5);
    ASSERT_EQ(view->lastSelectedIndex(), 5u);
    view->deselectItemAtIndex(5);
    EXPECT_EQ(view->lastSelectedIndex(), 2u);
    view->deselectItemAtIndex(2);
    EXPECT_EQ(view->lastSelectedIndex(), 9u);
    view->deselectItemAtIndex(9);
    EXPECT_EQ(view->lastSelectedIndex(), DXImageBrowserNotFound);
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    EXPECT_EQ(view->indexOfSelectedItem(), DXImageBrowserNotFound);
    EXPECT_EQ(view->selectedCell(), nullptr);
    EXPECT_TRUE(view->selectedCells().isEmpty());
}

TEST_F(Selection, Ranges) {
    load(20);
    // The ends may come in either order; both are included, and the anchor becomes the second
    // argument, here 2.
    view->selectItemsFromIndex(6, 2);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{2, 3, 4, 5, 6}));
    EXPECT_EQ(view->lastSelectedIndex(), 2u);
    EXPECT_EQ(delegate.selectionChanges, 1);
    // Nothing new: no post, but the anchor follows.
    view->selectItemsFromIndex(3, 5);
    EXPECT_EQ(delegate.selectionChanges, 1);
    EXPECT_EQ(view->lastSelectedIndex(), 5u);
    // The far end is limited to the last item.
    view->selectItemsFromIndex(18, 400);
    EXPECT_EQ(selected(*view).back(), 19u);
    // The anchor keeps the requested 400 even though selection stopped at index 19.
    EXPECT_EQ(view->lastSelectedIndex(), 400u);
    // One end missing: the other one alone.
    view->deselectAll();
    view->selectItemsFromIndex(DXImageBrowserNotFound, 4);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{4}));
    // With both ends missing, the selection is kept but the anchor is cleared.
    view->selectItemsFromIndex(DXImageBrowserNotFound, DXImageBrowserNotFound);
    EXPECT_EQ(view->lastSelectedIndex(), DXImageBrowserNotFound);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{4}));
}

TEST_F(Selection, SelectAllAndDeselectAll) {
    load(20);
    view->selectItemAtIndex(4);
    view->selectAll();
    EXPECT_EQ(view->numberOfSelectedItems(), 20u);
    // Selecting everything leaves no anchor and counts as one change after the earlier select of
    // 4.
    EXPECT_EQ(view->lastSelectedIndex(), DXImageBrowserNotFound);
    EXPECT_EQ(delegate.selectionChanges, 2);
    view->selectAll(); // nothing new
    EXPECT_EQ(delegate.selectionChanges, 2);
    view->toggleSelectionOfItemAtIndex(7);
    EXPECT_FALSE(view->isSelectedItemAtIndex(7));
    view->toggleSelectionOfItemAtIndex(7);
    EXPECT_TRUE(view->isSelectedItemAtIndex(7));
    view->deselectAll();
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    EXPECT_EQ(view->lastSelectedIndex(), DXImageBrowserNotFound);
    // Clearing an already empty selection posts nothing.
    const int before = delegate.selectionChanges;
    view->deselectAll();
    EXPECT_EQ(delegate.selectionChanges, before);
}

// The colon-suffixed action names reach the view's selectAll, deselect and deselectAll handlers;
// invoke() reports true once a receiver handled the action.
TEST_F(Selection, ActionFormsReachTheViewThroughTheActionChain) {
    load(20);
    EXPECT_TRUE(platform::ActionChain::invoke(view, "selectAll:", QVariant()));
    EXPECT_EQ(view->numberOfSelectedItems(), 20u);
    EXPECT_TRUE(platform::ActionChain::invoke(view, "deselect:", QVariant()));
    EXPECT_EQ(view->selectedIndexes(), nullptr);
    view->selectItemAtIndex(4);
    EXPECT_TRUE(platform::ActionChain::invoke(view, "deselectAll:", QVariant()));
    EXPECT_EQ(view->selectedIndexes(), nullptr);
}

// Setting a delegate drops the previous one, and a null delegate stops delegate calls altogether.
TEST_F(Selection, ANewDelegateReplacesTheOld) {
    load(20);
    RecordingDelegate second;
    view->setDelegate(&second);
    view->selectItemAtIndex(1);
    EXPECT_EQ(delegate.selectionChanges, 0);
    EXPECT_EQ(second.selectionChanges, 1);
    view->setDelegate(nullptr);
    view->selectItemAtIndex(2);
    EXPECT_EQ(second.selectionChanges, 1);
}

// Resizing the viewport and zooming re-lay the grid but keep the selected index.
TEST_F(Selection, SelectionSurvivesLayoutAndZoom) {
    load(20);
    view->selectItemAtIndex(11);
    area->resize(250, 300);
    view->setCellSizeScaleFactor(30);
    EXPECT_EQ(selected(*view), (std::vector<unsigned>{11}));
}

} // namespace
