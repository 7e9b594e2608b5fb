#pragma once

#include "DXImageBrowserCell.h"
#include "DXImageBrowserDataSource.h"
#include "DXImageBrowserDelegate.h"
#include "DXImageBrowserItem.h"
#include "DXImageBrowserView.h"

#include <Notification.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QStringList>

#include <memory>
#include <vector>

// Items with a generated picture: a solid colour per index, 4:3, measured in pixels.
class ColourItem : public DXImageBrowserItem {
public:
    ColourItem(unsigned index, QSize size, bool hasImage = true);
    QImage imageRepresentation() const override { return m_image; }
    const QString& imageRepresentationType() const override { return *m_type; }
    QString imageTitle() const override { return m_title; }
    std::optional<bool> isUsedInDocument() const override { return m_used; }

    static QColor colourFor(unsigned index);

    QImage m_image;
    const QString* m_type = &CGImageRepresentation;
    QString m_title;
    std::optional<bool> m_used;
};

// A data source of ColourItems that can also write drags (when `writesDrags`).
class ColourSource : public DXImageBrowserDataSource {
public:
    explicit ColourSource(unsigned count, QSize pictureSize = QSize(160, 120));
    unsigned numberOfItemsInImageBrowser(DXImageBrowserView*) override { return unsigned(items.size()); }
    std::shared_ptr<DXImageBrowserItem> imageBrowserItemAtIndex(DXImageBrowserView*, unsigned index) override;
    bool imageBrowserWriteItemsAtIndexes(DXImageBrowserView*, const std::set<unsigned>& indexes,
                                         QMimeData* pasteboard) override;

    std::vector<std::shared_ptr<ColourItem>> items;
    bool writesDrags = false;
    std::vector<unsigned> writtenIndexes;
};

// A delegate that records what it hears.
class RecordingDelegate : public DXImageBrowserDelegate {
public:
    void imageBrowserSelectionDidChange(const platform::Notification& note) override;
    bool imageBrowserKeyDown(DXImageBrowserView*, QKeyEvent*) override { return handlesKeys; }
    void imageBrowserCellWasDoubleClickedAtIndex(DXImageBrowserView*, unsigned index) override;
    bool imageBrowserDroppedPath(DXImageBrowserView*, const QString& path) override;
    bool imageBrowserDroppedPaths(DXImageBrowserView*, const QStringList& paths) override;

    int selectionChanges = 0;
    QObject* lastSender = nullptr;
    bool handlesKeys = false;
    std::vector<unsigned> doubleClicks;
    // Which drop operations answer, and what they answer.
    bool answersDroppedPath = false, droppedPathResult = false;
    bool answersDroppedPaths = false, droppedPathsResult = false;
    QStringList droppedPath, droppedPaths;
};

// A cell that counts how often it is drawn.
class CountingCell : public DXImageBrowserCell {
public:
    CountingCell(std::shared_ptr<DXImageBrowserItem> item, int* counter)
        : DXImageBrowserCell(std::move(item)), m_counter(counter) {}
    void drawWithFrame(QPainter& painter, const QRectF& frame, const DXImageBrowserView* view) override {
        ++*m_counter;
        DXImageBrowserCell::drawWithFrame(painter, frame, view);
    }

private:
    int* m_counter;
};

// A browser whose cells count their draws.
class CountingBrowser : public DXImageBrowserView {
public:
    std::unique_ptr<DXImageBrowserCell> makeCell(std::shared_ptr<DXImageBrowserItem> item) const override {
        return std::make_unique<CountingCell>(std::move(item), &paintedCells);
    }
    mutable int paintedCells = 0;
};

// A browser in a scroll area whose viewport is exactly `viewport` large, shown on screen.
// The browser uses 4 columns of 80 × 60 cells at a width of 400 (scale factor 25).
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the browser with `count` items, shows it and lets it paint once.
    void load(unsigned count, QSize viewport = QSize(400, 300));
    // Paints the visible part now, so that every visible cell has drawn its image.
    void paintNow();
    // The centre of the drawn image of an item (view coordinates).
    QPoint imageCentre(unsigned index) const;
    int scrollY() const;

    std::unique_ptr<QScrollArea> area;
    CountingBrowser* view = nullptr; // owned by the area
    std::unique_ptr<ColourSource> source;
    RecordingDelegate delegate;
};
