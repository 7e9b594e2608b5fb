/*
 * Builds the test doubles and the fixture for the browser tests. ColourItem makes solid-colour
 * pictures. ColourSource serves a fixed item list and, when asked, writes drag URLs.
 * RecordingDelegate records each callback it gets. BrowserTest sets up a scroll area around a
 * CountingBrowser. load must run before the view queries, since it fills, shows and paints the
 * view. TearDown detaches the source and delegate before the area destroys the view.
 */
#include "BrowserFixture.h"

#include <EventLoopSpin.h>

#include <QApplication>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

ColourItem::ColourItem(unsigned index, QSize size, bool hasImage) : m_title(QStringLiteral("Picture %1").arg(index)) {
    if (hasImage) {
        // Items of one colour share their picture, so that ten thousand items stay cheap.
        static QHash<quint64, QImage> pictures;
        // The key joins colour and size, so items of one colour and size share one static QImage
        // for the whole run.
        const quint64 key =
            (quint64(colourFor(index).rgb()) << 32) | (quint64(size.width()) << 16) | quint64(size.height());
        QImage& picture = pictures[key];
        if (picture.isNull()) {
            picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(colourFor(index));
        }
        m_image = picture;
    }
}

QColor ColourItem::colourFor(unsigned index) {
    // The hue steps by 37°, wrapping at 360. Going through rgb() gives a plain opaque RGB colour,
    // the form pixelColor reads back, so tests can compare with ==.
    return QColor(QColor::fromHsv(int((index * 37) % 360), 200, 220).rgb());
}

ColourSource::ColourSource(unsigned count, QSize pictureSize) {
    items.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        items.push_back(std::make_shared<ColourItem>(i, pictureSize));
    }
}

std::shared_ptr<DXImageBrowserItem> ColourSource::imageBrowserItemAtIndex(DXImageBrowserView*, unsigned index) {
    // at() throws std::out_of_range for an index past the end.
    return items.at(index);
}

bool ColourSource::imageBrowserWriteItemsAtIndexes(DXImageBrowserView*, const std::set<unsigned>& indexes,
                                                   QMimeData* pasteboard) {
    // With writesDrags off it refuses and records nothing.
    if (!writesDrags) {
        return false;
    }
    // The std::set yields the indexes in ascending order.
    writtenIndexes.assign(indexes.begin(), indexes.end());
    QList<QUrl> urls;
    for (unsigned index : indexes) {
        urls.append(QUrl::fromLocalFile(QStringLiteral("/pictures/picture-%1.png").arg(index)));
    }
    pasteboard->setUrls(urls);
    return true;
}

void RecordingDelegate::imageBrowserSelectionDidChange(const platform::Notification& note) {
    ++selectionChanges;
    lastSender = note.object;
}

void RecordingDelegate::imageBrowserCellWasDoubleClickedAtIndex(DXImageBrowserView*, unsigned index) {
    doubleClicks.push_back(index);
}

bool RecordingDelegate::imageBrowserDroppedPath(DXImageBrowserView*, const QString& path) {
    // Each flag decides whether that call answers at all. droppedPath grows over calls, while
    // droppedPaths is replaced.
    if (!answersDroppedPath) {
        return false;
    }
    droppedPath.append(path);
    return droppedPathResult;
}

bool RecordingDelegate::imageBrowserDroppedPaths(DXImageBrowserView*, const QStringList& paths) {
    if (!answersDroppedPaths) {
        return false;
    }
    droppedPaths = paths;
    return droppedPathsResult;
}

void BrowserTest::SetUp() {
    area = std::make_unique<QScrollArea>();
    area->setFrameShape(QFrame::NoFrame);
    // With no frame and no scroll bars the viewport keeps the whole area size, which load asserts.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    view = new CountingBrowser;
    // Set before any data, so the first layout already uses it.
    view->setCellSizeScaleFactor(25);
    area->setWidget(view);
}

void BrowserTest::TearDown() {
    // Cleared first, so the view holds no pointers to fixture members while the area destroys it.
    view->setDataSource(nullptr);
    view->setDelegate(nullptr);
    area.reset();
}

void BrowserTest::load(unsigned count, QSize viewport) {
    source = std::make_unique<ColourSource>(count);
    area->resize(viewport);
    area->show();
    // A failed ASSERT here only leaves load; the test body goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    ASSERT_EQ(area->viewport()->size(), viewport);
    view->setDelegate(&delegate);
    view->setDataSource(source.get());
    // Paints synchronously instead of waiting for the event loop, so the cells have their image
    // rects afterwards.
    paintNow();
}

void BrowserTest::paintNow() { view->repaint(view->visibleRect().toAlignedRect()); }

QPoint BrowserTest::imageCentre(unsigned index) const {
    // currentImageRect is only set once the cell has drawn, hence paintNow in load.
    return view->cells().at(qsizetype(index))->currentImageRect().center().toPoint();
}

int BrowserTest::scrollY() const { return area->verticalScrollBar()->value(); }
