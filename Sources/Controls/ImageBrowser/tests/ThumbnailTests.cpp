/*
 * Checks ImageBrowserThumbnailLoader against real files in a temporary folder: thumbnail() answers
 * from its cache or queues a background decode and returns a null image, and finished decodes
 * arrive through the thumbnailReady or thumbnailFailed signals while the test spins the event
 * loop. The tests cover scaling into the loader's bounding size, remembered failures, invalidate()
 * for changed files, and eviction once the cache passes its byte limit.
 */
#include "ImageBrowserThumbnailLoader.h"

#include <EventLoopSpin.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Writes a solid-colour picture whose format QImage::save picks from the name's extension; a
// failed save is reported but the path is still returned.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

TEST(ImageBrowserThumbnails, DecodedInTheBackgroundOncePerFileAndCached) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = writePicture(dir, "big.jpg", QSize(1200, 900), Qt::red);
    const QString tall = writePicture(dir, "tall.png", QSize(300, 1000), Qt::green);
    const QString tiny = writePicture(dir, "tiny.png", QSize(40, 30), Qt::blue);

    ImageBrowserThumbnailLoader loader(QSize(160, 120));
    QSignalSpy ready(&loader, &ImageBrowserThumbnailLoader::thumbnailReady);
    // Nothing is decoded on the asking thread: the first answer is always "not yet".
    EXPECT_TRUE(loader.thumbnail(big).isNull());
    // Asking again while the decode is queued adds no second job, so only one is pending.
    EXPECT_TRUE(loader.thumbnail(big).isNull());
    EXPECT_EQ(loader.pendingCount(), 1);
    EXPECT_TRUE(loader.thumbnail(tall).isNull());
    EXPECT_TRUE(loader.thumbnail(tiny).isNull());
    // The three decodes may finish in any order; the test only waits until all have signalled.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ready.count() == 3; }));
    EXPECT_EQ(loader.pendingCount(), 0);

    const QImage bigThumb = loader.thumbnail(big);
    // 1200 × 900 into a 160 × 120 box: the scale 160 / 1200 also gives 900 × 0.1333 = 120, so both
    // sides fill the box exactly.
    EXPECT_EQ(bigThumb.size(), QSize(160, 120));
    const QColor centre = bigThumb.pixelColor(80, 60);
    EXPECT_GT(centre.red(), 230);
    EXPECT_LT(centre.green(), 30);
    // 300 × 1000 is limited by height: 120 / 1000 = 0.12, and 300 × 0.12 = 36.
    EXPECT_EQ(loader.thumbnail(tall).size(), QSize(36, 120));
    EXPECT_EQ(loader.thumbnail(tiny).size(), QSize(40, 30)); // never enlarged
    EXPECT_EQ(ready.count(), 3);                             // cached: no second decode
}

TEST(ImageBrowserThumbnails, UnreadableFilesFailOnceWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath("broken.jpg");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file gets content that no image reader can decode, so its decode must fail.
        file.write("\xFF\xD8\xFF\xE0 not really a picture");
    }
    const QString missing = dir.filePath("missing.png");

    ImageBrowserThumbnailLoader loader;
    QSignalSpy failed(&loader, &ImageBrowserThumbnailLoader::thumbnailFailed);
    loader.thumbnail(broken);
    loader.thumbnail(missing);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return failed.count() == 2; }));
    EXPECT_FALSE(loader.failureReason(broken).isEmpty());
    EXPECT_FALSE(loader.failureReason(missing).isEmpty());
    // Not asked again on every paint.
    EXPECT_TRUE(loader.thumbnail(broken).isNull());
    EXPECT_EQ(loader.pendingCount(), 0);

    // Once the file is good and the failure forgotten, it loads.
    QImage good(50, 40, QImage::Format_RGB32);
    good.fill(Qt::yellow);
    ASSERT_TRUE(good.save(broken, "JPG"));
    // invalidate() forgets the recorded failure, so the next request decodes again; the spy is
    // made afterwards so it counts only the new result.
    loader.invalidate(broken);
    QSignalSpy ready(&loader, &ImageBrowserThumbnailLoader::thumbnailReady);
    loader.thumbnail(broken);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(loader.thumbnail(broken).size(), QSize(50, 40));
}

// A decode started before invalidate() must not deliver its old picture: only the later request
// signals, and the cache holds the new 30 × 20 image.
TEST(ImageBrowserThumbnails, AFileChangedWhileItDecodesShowsItsNewPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writePicture(dir, "frame.png", QSize(90, 60), Qt::red);
    ImageBrowserThumbnailLoader loader;
    QSignalSpy ready(&loader, &ImageBrowserThumbnailLoader::thumbnailReady);
    loader.thumbnail(path);
    // The file is replaced before the first decode has been handed back.
    loader.invalidate(path);
    writePicture(dir, "frame.png", QSize(30, 20), Qt::blue);
    loader.thumbnail(path);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ready.count() >= 1 && loader.pendingCount() == 0; }));
    // One more turn of the event loop gives a late, stale result the chance to arrive and show up
    // in the count.
    platform::testing::spinOnce();
    EXPECT_EQ(ready.count(), 1); // the stale decode is dropped
    EXPECT_EQ(loader.thumbnail(path).size(), QSize(30, 20));
}

TEST(ImageBrowserThumbnails, TheCacheStaysWithinItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Room for two 100 × 100 thumbnails of 4 bytes a pixel.
    ImageBrowserThumbnailLoader loader(QSize(100, 100), 2 * 100 * 100 * 4);
    QSignalSpy ready(&loader, &ImageBrowserThumbnailLoader::thumbnailReady);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths.append(writePicture(dir, QString("p%1.png").arg(i), QSize(100, 100), Qt::gray));
        loader.thumbnail(paths.last());
        // Waiting after each request fixes the order in which the thumbnails enter the cache.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return ready.count() == i + 1; }));
    }
    // The third thumbnail would pass 80 000 bytes, so the earliest one is evicted.
    EXPECT_FALSE(loader.isCached(paths[0]));
    EXPECT_TRUE(loader.isCached(paths[1]));
    EXPECT_TRUE(loader.isCached(paths[2]));
}

} // namespace
