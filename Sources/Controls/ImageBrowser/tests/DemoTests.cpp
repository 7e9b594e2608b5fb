/*
 * Builds 200 coloured JPEG frames in a temporary folder and shows them in a browser view inside a
 * scroll area, fed by a file list that takes its thumbnails from a loader. The test waits until
 * every visible cell's thumbnail is cached and no decode is pending, then checks that the last
 * file was never decoded. It saves a screenshot as an artifact and checks that the first cell
 * shows red rather than a placeholder. Finally it scrolls to the end and waits for the last
 * thumbnail to load.
 */
#include "BrowserFixture.h"
#include "ImageBrowserFileList.h"
#include "ImageBrowserThumbnailLoader.h"

#include <EventLoopSpin.h>
#include <TestEnvironment.h>

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 200 generated pictures: a hue per index with the index written large.
QStringList writePictures(const QTemporaryDir& dir, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        // The hue steps 37 degrees per index, so neighbouring frames differ; index 0 gets hue 0,
        // which is the red the screenshot check expects.
        image.fill(QColor::fromHsv((i * 37) % 360, 180, 230));
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(160);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        // The index is zero-padded to three digits, for example frame-007.jpg, so the names sort
        // in the same order as their indexes.
        const QString path = dir.filePath(QString("frame-%1.jpg").arg(i, 3, 10, QChar('0')));
        EXPECT_TRUE(image.save(path, "JPG", 85));
        paths.append(path);
    }
    return paths;
}

TEST(ImageBrowserDemo, TwoHundredThumbnailsToAScreenshot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = writePictures(dir, 200);

    QScrollArea area;
    // With no frame the view's origin matches the grabbed area's origin, so cell rects can be used
    // directly as pixel positions in the screenshot.
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* view = new DXImageBrowserView;
    view->setBackgroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    view->setCellSizeScaleFactor(40);
    view->setDrawImageNames(true);
    view->setDrawShadow(true);
    area.setWidget(view);
    area.resize(820, 620);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    ImageBrowserThumbnailLoader loader(QSize(256, 192));
    ImageBrowserFileList list(&loader);
    list.attachTo(view);
    list.setPaths(paths);
    view->selectItemAtIndex(6);
    view->selectItemAtIndex(7);
    view->setFocus();

    // Every visible thumbnail arrives from the loader and is redrawn in its cell.
    const DXImageBrowserRange visible = view->rangeOfVisibleCells();
    ASSERT_GT(visible.length, 10u);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        QApplication::processEvents();
        // The end of the range is clamped to 200 so that a range reaching past the last item
        // cannot index beyond paths.
        for (unsigned i = visible.location; i < std::min(visible.location + visible.length, 200u); ++i) {
            if (!loader.isCached(paths[qsizetype(i)])) {
                return false;
            }
        }
        // Waiting for zero pending work means no decode can still land after the repaint and
        // change the screenshot.
        return loader.pendingCount() == 0;
    }));
    view->repaint();

    // Only what was painted was decoded.
    EXPECT_FALSE(loader.isCached(paths.last()));

    const QImage shot = area.grab().toImage();
    const QString file = QDir(platform::testing::artifactsDir("imagebrowser")).filePath("browser-200.png");
    ASSERT_TRUE(shot.save(file));
    const QImage saved(file);
    ASSERT_EQ(saved.size(), QSize(820, 620));
    // The first picture shows its hue (0: red) near the top of its image, not a placeholder.
    const QRectF firstImage = view->cells().first()->currentImageRect();
    ASSERT_FALSE(firstImage.isEmpty());
    // The pixel 4 points inside the image's top-left corner avoids any edge or shadow pixels. The
    // screenshot is taken with the scroll position at 0.
    const QColor sample = saved.pixelColor(QPointF(firstImage.x() + 4, firstImage.y() + 4).toPoint());
    EXPECT_GT(sample.red(), 180);
    EXPECT_LT(sample.green(), 120);

    // Scrolling to the end brings the last thumbnails in.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return loader.isCached(paths.last()); }));
    // list and loader are declared after area and so are destroyed before it, while the view lives
    // on inside area; detaching here keeps the view from pointing at them.
    list.attachTo(nullptr);
    view->setDataSource(nullptr);
}

} // namespace
