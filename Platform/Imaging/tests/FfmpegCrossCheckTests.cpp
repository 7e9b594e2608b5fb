// The colour, orientation and layering nodes against ffmpeg's filters on the same input.
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "Orientation.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace imaging::testing;

namespace {

class FfmpegCrossCheck : public ::testing::Test {
protected:
    // A missing ffmpeg fails the test rather than skipping it.
    void SetUp() override { ASSERT_TRUE(hasFfmpeg()); }

    // Our render of the recipe next to ffmpeg's output of the graph on the same inputs.
    void expectClose(const Image& ours, const std::vector<const Bitmap*>& inputs, const QString& graph, int tolerance,
                     const char* what) {
        // renderRgba renders the whole extent, and its size also sets the size ffmpeg's output
        // must have.
        const Bitmap mine = renderRgba(ours);
        QString log;
        const std::optional<Bitmap> theirs = runFfmpeg(inputs, graph, mine.width(), mine.height(), &log);
        ASSERT_TRUE(theirs.has_value()) << what << ": ffmpeg failed: " << log.toStdString();
        // Pixels transparent in both renders are left out of the comparison.
        const int diff = maxDifference(mine, *theirs);
        EXPECT_LE(diff, tolerance) << what;
        // Both pictures are saved only on failure, named after the case.
        if (diff > tolerance) {
            saveArtifact(mine, QString("crosscheck-%1-ours.png").arg(what));
            saveArtifact(*theirs, QString("crosscheck-%1-ffmpeg.png").arg(what));
        }
    }

    // An opaque BGRA picture (seed 1) and a straight RGBA one with random alpha (seed 2). Both
    // fixtures are rebuilt identically for every test.
    const Bitmap opaque = noiseBitmap(64, 48, PixelLayout::BGRA, 1, true);
    const Bitmap translucent = noiseBitmap(64, 48, PixelLayout::RGBA, 2, false);
};

} // namespace

TEST_F(FfmpegCrossCheck, ColorMatrixMatchesColorChannelMixer) {
    struct Case {
        const char* name;
        params::ColorMatrix m;
        const Bitmap* input;
    };
    // The fourth column (w) of each row is 0 in every case here; only the translucent case sets
    // the alpha row.
    params::ColorMatrix mixing;
    mixing.red = {0.6f, 0.3f, 0.2f, 0};
    mixing.green = {-0.2f, 1.1f, 0.1f, 0};
    mixing.blue = {0.1f, -0.4f, 1.3f, 0};
    params::ColorMatrix withAlpha = mixing;
    // The alpha row keeps 0.7 of the input alpha, so the input must be translucent to exercise it.
    withAlpha.alpha = {0, 0, 0, 0.7f};
    const Case cases[] = {
        {"grey", colorCorrectionMatrix(1, 1, 1, 0), &opaque},
        {"tint-saturation", colorCorrectionMatrix(1.3, 0.9, 0.6, 1.4), &opaque},
        {"mixing", mixing, &opaque},
        {"translucent", withAlpha, &translucent},
    };
    for (const Case& c : cases) {
        const auto& m = c.m;
        // ffmpeg names each coefficient by output then input channel (rr, rg, rb, ra, ...). Row
        // red's x, y, z, w therefore map to red's weights on input r, g, b and a.
        const QString graph = QString("[0:v]colorchannelmixer=rr=%1:rg=%2:rb=%3:ra=%4:gr=%5:gg=%6:gb=%7:ga=%8:"
                                      "br=%9:bg=%10:bb=%11:ba=%12:ar=%13:ag=%14:ab=%15:aa=%16")
                                  .arg(m.red.x)
                                  .arg(m.red.y)
                                  .arg(m.red.z)
                                  .arg(m.red.w)
                                  .arg(m.green.x)
                                  .arg(m.green.y)
                                  .arg(m.green.z)
                                  .arg(m.green.w)
                                  .arg(m.blue.x)
                                  .arg(m.blue.y)
                                  .arg(m.blue.z)
                                  .arg(m.blue.w)
                                  .arg(m.alpha.x)
                                  .arg(m.alpha.y)
                                  .arg(m.alpha.z)
                                  .arg(m.alpha.w);
        // The recipe gets its own clone of the input, while ffmpeg is fed the fixture bitmap. A
        // tolerance of 1 allows for rounding.
        expectClose(colorMatrix(Image::fromBitmap(c.input->clone()), m), {c.input}, graph, 1, c.name);
    }
}

TEST_F(FfmpegCrossCheck, GammaMatchesLutRgb) {
    for (double power : {0.45454545454545453, 0.8, 1.6, 2.2}) {
        // The comma in pow is escaped because a bare comma separates filters in the graph.
        // Seventeen significant digits print the power without loss. The added 0.5 makes the
        // conversion to integer round to nearest.
        const QString e = QString("255*pow(val/255\\,%1)+0.5").arg(power, 0, 'g', 17);
        const QString graph = QString("[0:v]lutrgb=r='%1':g='%1':b='%1'").arg(e);
        expectClose(gammaAdjust(Image::fromBitmap(opaque.clone()), power), {&opaque}, graph, 1,
                    QString("gamma-%1").arg(power).toUtf8().constData());
    }
}

TEST_F(FfmpegCrossCheck, OrientationMatchesFlipFilters) {
    struct Case {
        int orientation;
        const char* graph;
    };
    // Codes 1, 2 and 3 are a horizontal flip, a vertical flip and both. These only move pixels, so
    // the tolerance is 0.
    const Case cases[] = {{1, "[0:v]hflip"}, {2, "[0:v]vflip"}, {3, "[0:v]hflip,vflip"}};
    for (const Case& c : cases) {
        expectClose(orientedImage(Image::fromBitmap(translucent.clone()), c.orientation), {&translucent}, c.graph, 0,
                    c.graph);
    }
}

TEST_F(FfmpegCrossCheck, SourceOverMatchesOverlay) {
    // ffmpeg blends straight colour over an opaque main picture, which is source-over there.
    const Bitmap background = opaque.clone();
    const Bitmap foreground = translucent.clone();
    // The foreground is composited over the background. The background is passed first so it
    // becomes ffmpeg's main input [0:v], and the foreground becomes the overlay [1:v].
    const Image ours = Image::fromBitmap(foreground.clone()).composited(Image::fromBitmap(background.clone()));
    expectClose(ours, {&background, &foreground}, "[0:v][1:v]overlay=format=rgb", 1, "overlay");
}
