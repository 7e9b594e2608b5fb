// Animated GIF: read back by gifsicle (loop, one global table, delays) and by Qt's own GIF
// reader (the colours); cancel, a missing picture, an unwritable target, and an older file
// that a failed export leaves alone.
#include "ExchangeTestSupport.h"
#include "FWTGifExporter.h"
#include "FWTMovieTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImageReader>

#include <gtest/gtest.h>

#include <optional>

using namespace exchangetest;

namespace {

// A 40 × 30 picture filled with colourFor(index); the colour checks compare frames read back
// against it.
QImage solid(unsigned index) {
    const auto c = fwtest::colourFor(int(index));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(c[0], c[1], c[2]));
    return image;
}

// result stays empty until the completion handler runs. completions counts how often the handler
// ran, and asked counts calls to the picture provider.
struct GifRun {
    std::optional<bool> result;
    int completions = 0;
    unsigned asked = 0;
};

// Runs one export to its completion.
GifRun exportGif(const QString& path, unsigned count, double rate,
                 const std::function<QImage(FWTGifExporter&, unsigned)>& provide = {}) {
    GifRun run;
    // The exporter lives only inside this call and is destroyed when the run is returned.
    FWTGifExporter exporter(QUrl::fromLocalFile(path));
    exporter.exportImages(
        count, rate,
        [&](unsigned i) {
            ++run.asked;
            return provide ? provide(exporter, i) : solid(i);
        },
        [&](bool success) {
            run.result = success;
            ++run.completions;
        });
    // Each turn waits up to 50 ms for events, until the completion arrives.
    while (!run.result)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // One more turn after completion lets a late second completion be counted before the run is
    // returned.
    QCoreApplication::processEvents();
    return run;
}

// These are non-fatal expectations, so a missing gifsicle fails the test but the caller still gets
// whatever output there is.
QString gifsicleInfo(const QString& path) {
    const fwtest::ToolResult r = fwtest::runTool("gifsicle", {"--info", path});
    EXPECT_TRUE(r.ran) << "gifsicle is needed";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
}

// Lists hidden files whose names are a dot followed by the target's name. The failure tests
// require none to remain.
QStringList leftovers(const QString& folder, const QString& name) {
    return QDir(folder).entryList({"." + name + "*"}, QDir::Hidden | QDir::Files);
}

TEST(FWTGifExporter, LoopsForeverWithOneGlobalTableAndTheRatesDelay) {
    struct Case {
        double rate;
        const char* delay;
    };
    // 25 frames per second is 100 / 25 = 4 hundredths, shown as 0.04s. 12 frames per second is 100
    // / 12 ≈ 8.33, stored as 8, shown as 0.08s.
    for (const Case& c : {Case{25, "delay 0.04s"}, Case{12, "delay 0.08s"}}) {
        SCOPED_TRACE(c.rate);
        const QString path = artifacts() + QStringLiteral("/rate-%1.gif").arg(c.rate);
        const GifRun run = exportGif(path, 30, c.rate);
        EXPECT_EQ(run.result, true);
        EXPECT_EQ(run.completions, 1);
        const QString info = gifsicleInfo(path);
        EXPECT_TRUE(info.contains("30 images")) << info.toStdString();
        EXPECT_TRUE(info.contains("loop forever"));
        EXPECT_TRUE(info.contains("global color table [256]"));
        EXPECT_FALSE(info.contains("local color table"));
        // Every one of the 30 frames carries the same delay, so the text appears 30 times.
        EXPECT_EQ(info.count(QLatin1String(c.delay)), 30);

        // Few colours come back exactly (Qt's GIF reader, not ours).
        QImageReader reader(path);
        for (int i = 0; i < 30; ++i) {
            const QImage frame = reader.read();
            ASSERT_FALSE(frame.isNull()) << i;
            // The 0xFFFFFF mask drops alpha. The centre pixel must then match the solid colour
            // exactly.
            EXPECT_EQ(frame.pixel(20, 15) & 0xFFFFFF, solid(unsigned(i)).pixel(0, 0) & 0xFFFFFF) << i;
        }
    }
}

// The gradient far exceeds 256 colours: red is 2x, green is 4y, and blue is 100 per frame index.
TEST(FWTGifExporter, ManyColoursShareThePaletteByDithering) {
    const QString path = artifacts() + "/gradient.gif";
    const GifRun run = exportGif(path, 3, 10, [](FWTGifExporter&, unsigned i) {
        QImage image(128, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                image.setPixel(x, y, qRgb(x * 2, y * 4, int(i) * 100));
        return image;
    });
    ASSERT_EQ(run.result, true);
    // The mean colour of an area survives the palette.
    QImageReader reader(path);
    const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
    long sum[3] = {0, 0, 0};
    // The window x 32–95, y 16–47 has 64 × 32 = 2048 pixels. Mean red is 2 × 63.5 = 127, mean
    // green is 4 × 31.5 = 126, and frame 0 has no blue.
    for (int y = 16; y < 48; ++y)
        for (int x = 32; x < 96; ++x) {
            const QRgb p = frame.pixel(x, y);
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
        }
    EXPECT_NEAR(sum[0] / 2048.0, 127, 6);
    EXPECT_NEAR(sum[1] / 2048.0, 126, 6);
    EXPECT_NEAR(sum[2] / 2048.0, 0, 6);
}

TEST(FWTGifExporter, CancelOrMissingPictureLeavesNoFileAndTheOlderOneAlone) {
    const QString folder = artifacts();
    // An older file sits at the target, so the test can check that failed exports leave its bytes
    // as they were.
    const QString path = writeFile(folder + "/keep.gif", "an older GIF");
    // Cancel while frame 10 is drawn: no later frame is asked for.
    const GifRun cancelled = exportGif(path, 100, 25, [](FWTGifExporter& exporter, unsigned i) {
        // i counts from 0, so 9 is the tenth frame, and asked must stop at 10.
        if (i == 9)
            exporter.cancelExport();
        return solid(i);
    });
    EXPECT_EQ(cancelled.result, false);
    EXPECT_EQ(cancelled.completions, 1);
    EXPECT_EQ(cancelled.asked, 10u);
    // The provider has no picture for frame 3.
    const GifRun missing =
        exportGif(path, 10, 25, [](FWTGifExporter&, unsigned i) { return i == 3 ? QImage() : solid(i); });
    EXPECT_EQ(missing.result, false);
    // Frames 0 to 3 are asked for; the null picture for frame 3 ends the export with a failure.
    EXPECT_EQ(missing.asked, 4u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an older GIF"));
    EXPECT_EQ(leftovers(folder, "keep.gif"), QStringList());

    // Cancelled with no older file: nothing at the target.
    const QString fresh = folder + "/fresh.gif";
    QFile::remove(fresh);
    // This export is cancelled during its very first frame request.
    const GifRun again = exportGif(fresh, 50, 25, [](FWTGifExporter& exporter, unsigned i) {
        exporter.cancelExport();
        return solid(i);
    });
    EXPECT_EQ(again.result, false);
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(FWTGifExporter, UnwritableTargetReportsNoOnce) {
    // The parent folder does not exist, yet the handler still runs exactly once, with false.
    const GifRun run = exportGif(artifacts() + "/no-such-folder/out.gif", 5, 25);
    EXPECT_EQ(run.result, false);
    EXPECT_EQ(run.completions, 1);
}

TEST(FWTGifExporter, NoFramesWritesAnEmptyAnimation) {
    const QString path = artifacts() + "/empty.gif";
    // Zero frames still succeed, and the provider is never called.
    const GifRun run = exportGif(path, 0, 25);
    EXPECT_EQ(run.result, true);
    EXPECT_EQ(run.asked, 0u);
    gifsicleInfo(path); // reads without complaint
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    EXPECT_TRUE(bytes.endsWith(';')); // the trailer, right after the screen and loop blocks
}

// The delay is 100 divided by the rate, in whole hundredths, and never below 1. A rate of 200
// would give 0.5, and a rate of 0 has no quotient; both become 1.
TEST(FWTGifExporter, DelayIsTheRateInHundredths) {
    EXPECT_EQ(FWTGifExporter::delayForFrameRate(25), 4);
    EXPECT_EQ(FWTGifExporter::delayForFrameRate(12), 8);
    EXPECT_EQ(FWTGifExporter::delayForFrameRate(30), 3);
    EXPECT_EQ(FWTGifExporter::delayForFrameRate(200), 1);
    EXPECT_EQ(FWTGifExporter::delayForFrameRate(0), 1);
}

TEST(FWTGifExporter, DestroyedWhileRunningStopsWithoutCompletion) {
    bool completed = false;
    {
        FWTGifExporter exporter(QUrl::fromLocalFile(artifacts() + "/doomed.gif"));
        // solid is passed directly as the provider. The exporter goes out of scope right after the
        // export starts.
        exporter.exportImages(50, 25, solid, [&](bool) { completed = true; });
    }
    // This turn of the event loop is where a completion queued by the export would run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_EQ(leftovers(artifacts(), "doomed.gif"), QStringList());
}

} // namespace
