/*
 * Tests dragging pictures out of the browser and dropping files into it. CapturingBrowser replaces
 * the system drag with a call that records the image, its position and the mime data. The
 * fixture's drag helper sends one press, a halfway move, a final move and a release. dropOnto
 * sends an enter event and, only if that is accepted, a drop event. The drop tests configure the
 * fixture's recording delegate to check which of the two drop operations receives the paths and
 * whose answer decides the result.
 */
#include "BrowserFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

namespace {

// A browser whose drags are handed over in-process instead of running the window system's
// drag loop.
class CapturingBrowser : public CountingBrowser {
public:
    QImage image;
    QPointF topLeft, pointer;
    // The mime data is kept alive here so that a later test can drop it into a second browser.
    std::unique_ptr<QMimeData> pasteboard;
    int drags = 0;

protected:
    void dragImage(const QImage& dragged, const QPointF& at, const QPointF& where,
                   std::unique_ptr<QMimeData> data) override {
        ++drags;
        image = dragged;
        topLeft = at;
        pointer = where;
        pasteboard = std::move(data);
    }
};

// Delivers a drag of `data` over `target` and drops it; answers whether the drop was taken.
bool dropOnto(QWidget* target, const QMimeData* data, Qt::DropAction* offered = nullptr) {
    const QPoint at(50, 50);
    // Both copy and link are offered, so the test can check which action the browser picks.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (offered) {
        *offered = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    }
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

class DragAndDrop : public BrowserTest {
protected:
    void SetUp() override {
        area = std::make_unique<QScrollArea>();
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both scroll bars are off, so neither takes room from the view's width.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        capturing = new CapturingBrowser;
        // view is the fixture's pointer to the same object, so load, imageCentre and the other
        // fixture helpers act on the capturing browser.
        view = capturing;
        view->setCellSizeScaleFactor(25);
        // The scroll area takes ownership of the widget; capturing is only a non-owning alias to
        // it.
        area->setWidget(view);
    }
    void drag(QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &press);
        // For a drag of (20, 10) the halfway point is (10, 5), about 11.2 points from the press
        // and so past the six-point threshold. The drag therefore begins on that first move, which
        // is the offset the first test expects in topLeft.
        for (QPointF p : {from + (to - from) / 2, to}) {
            QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(view, &release);
    }

    CapturingBrowser* capturing = nullptr;
};

TEST_F(DragAndDrop, DraggingOutWritesTheSelectionAndShowsThePicturesWhereTheyAre) {
    load(40);
    source->writesDrags = true;
    // 75 is one row pitch at scale 25: a 60-point cell plus 15 of padding and gap.
    area->verticalScrollBar()->setValue(75); // row 1 at the top
    paintNow();
    view->selectItemAtIndex(5);
    view->selectItemAtIndex(6);
    const QPointF from = imageCentre(5);
    drag(from, from + QPointF(20, 10));
    ASSERT_EQ(capturing->drags, 1);
    EXPECT_EQ(source->writtenIndexes, (std::vector<unsigned>{5, 6}));
    ASSERT_TRUE(capturing->pasteboard);
    EXPECT_EQ(DXImageBrowserView::filenamesOnPasteboard(capturing->pasteboard.get()),
              (QStringList{"/pictures/picture-5.png", "/pictures/picture-6.png"}));

    // The picture spans the visible part plus one cell height above and below.
    const QRectF visible = view->visibleRect();
    EXPECT_EQ(capturing->image.size(), QSize(400, 300 + 2 * 60));
    const QRectF r = view->cells()[5]->currentImageRect();
    // The drag image starts one cell height (60) above the visible top, so a view y-coordinate
    // maps to image y minus visible.y plus 60.
    const QPointF inImage(r.center().x(), r.center().y() - visible.y() + 60);
    EXPECT_EQ(capturing->image.pixelColor(inImage.toPoint()), ColourItem::colourFor(5));
    // Pixels with no selected picture under them stay fully transparent.
    EXPECT_EQ(capturing->image.pixelColor(2, 2).alpha(), 0);
    // Unselected items are not in it.
    const QRectF other = view->cells()[4]->currentImageRect();
    EXPECT_EQ(capturing->image.pixelColor(QPointF(other.center().x(), other.center().y() - visible.y() + 60).toPoint())
                  .alpha(),
              0);
    // It starts where the cells are on screen, moved as far as the pointer moved when the drag
    // began (the second move, 10 × 5 from the press).
    EXPECT_EQ(capturing->topLeft, QPointF(visible.x() + 10, visible.y() - 60 + 5));
}

TEST_F(DragAndDrop, DraggingAnUnselectedItemDragsItAlone) {
    load(40);
    source->writesDrags = true;
    view->selectItemAtIndex(1);
    const QPointF from = imageCentre(3);
    drag(from, from + QPointF(0, 20));
    EXPECT_EQ(source->writtenIndexes, (std::vector<unsigned>{3}));
    // Pressing on an unselected item replaces the selection, so afterwards only one item is
    // selected instead of two.
    EXPECT_EQ(view->numberOfSelectedItems(), 1u);
}

TEST_F(DragAndDrop, WithoutPasteboardSupportNoDragStarts) {
    load(40);
    const QPointF from = imageCentre(3);
    drag(from, from + QPointF(0, 20));
    EXPECT_EQ(capturing->drags, 0);
    // No drag starts, but the pressed item still ends up selected, just as a click would leave it.
    EXPECT_TRUE(view->isSelectedItemAtIndex(3));
}

TEST_F(DragAndDrop, DroppedFilesGoToTheSinglePathOperationFirst) {
    load(4);
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile("/tmp/a.jpg"), QUrl::fromLocalFile("/tmp/b.jpg"), QUrl::fromLocalFile("/tmp/c.jpg")});
    // Only the single-path operation: it gets the first file alone.
    delegate.answersDroppedPath = true;
    delegate.droppedPathResult = true;
    Qt::DropAction offered = Qt::IgnoreAction;
    EXPECT_TRUE(dropOnto(view, &files, &offered));
    // Copy is chosen even though link was offered as well.
    EXPECT_EQ(offered, Qt::CopyAction);
    EXPECT_EQ(delegate.droppedPath, QStringList{"/tmp/a.jpg"});
    // Once the single-path operation accepts the file, the multi-path operation is never called.
    EXPECT_TRUE(delegate.droppedPaths.isEmpty());

    // Not handled there: all paths go to the other operation, whose answer counts.
    delegate.droppedPath.clear();
    // A false answer from the single-path operation passes the drop on to the multi-path
    // operation.
    delegate.droppedPathResult = false;
    delegate.answersDroppedPaths = true;
    delegate.droppedPathsResult = true;
    EXPECT_TRUE(dropOnto(view, &files));
    EXPECT_EQ(delegate.droppedPaths, (QStringList{"/tmp/a.jpg", "/tmp/b.jpg", "/tmp/c.jpg"}));
    delegate.droppedPathsResult = false;
    // A false answer from the multi-path operation makes the whole drop fail.
    EXPECT_FALSE(dropOnto(view, &files));

    // Without a delegate that takes files the drop ends without effect.
    view->setDelegate(nullptr);
    EXPECT_FALSE(view->performDragOperation(&files));
    // Preparing only checks that the data holds file names, so it succeeds even without a
    // delegate.
    EXPECT_TRUE(view->prepareForDragOperation(&files));
}

TEST_F(DragAndDrop, OnlyFileNamesAreAccepted) {
    load(4);
    delegate.answersDroppedPaths = true;
    delegate.droppedPathsResult = true;
    QMimeData text;
    text.setText("/tmp/a.jpg");
    Qt::DropAction offered = Qt::CopyAction;
    EXPECT_FALSE(dropOnto(view, &text, &offered));
    EXPECT_EQ(offered, Qt::IgnoreAction);
    EXPECT_EQ(view->draggingEntered(&text), Qt::IgnoreAction);
    EXPECT_FALSE(view->prepareForDragOperation(&text));
    EXPECT_FALSE(view->performDragOperation(&text));

    // Web addresses are not file names; of a mixed list only the files count.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.jpg")});
    EXPECT_EQ(view->draggingUpdated(&web), Qt::IgnoreAction);
    QMimeData mixed;
    mixed.setUrls({QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile("/tmp/b.jpg")});
    // The drop is accepted because one local file is in the list; the web address is dropped
    // silently.
    EXPECT_TRUE(dropOnto(view, &mixed));
    EXPECT_EQ(delegate.droppedPaths, QStringList{"/tmp/b.jpg"});
}

TEST_F(DragAndDrop, FilesDraggedOutOfOneBrowserDropIntoAnother) {
    load(40);
    source->writesDrags = true;
    view->selectItemAtIndex(0);
    view->selectItemAtIndex(9);
    const QPointF from = imageCentre(9);
    drag(from, from + QPointF(30, 30));
    ASSERT_TRUE(capturing->pasteboard);

    QScrollArea otherArea;
    auto* other = new DXImageBrowserView;
    otherArea.setWidget(other);
    ColourSource otherSource(3);
    RecordingDelegate otherDelegate;
    otherDelegate.answersDroppedPaths = true;
    otherDelegate.droppedPathsResult = true;
    other->setDataSource(&otherSource);
    other->setDelegate(&otherDelegate);
    otherArea.resize(300, 200);
    otherArea.show();
    // The mime data written by the first browser's data source is read by a different view, so the
    // file names make the whole round trip.
    EXPECT_TRUE(dropOnto(other, capturing->pasteboard.get()));
    EXPECT_EQ(otherDelegate.droppedPaths, (QStringList{"/pictures/picture-0.png", "/pictures/picture-9.png"}));
    // otherSource and otherDelegate are destroyed before otherArea and its view, so the view is
    // detached from them first.
    other->setDelegate(nullptr);
    other->setDataSource(nullptr);
}

} // namespace
