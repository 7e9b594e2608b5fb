// The framing overlays drawn at 640×480 over a mid-grey picture, pixel for pixel: every pixel
// the boxes cover is blended exactly as they say (±1 level for the driver's rounding), every
// other pixel keeps the grey.
#include "CompositorTestSupport.h"
#include "FWTFramingOverlays.h"

#include "GLTestContext.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace compositortest;
using platform::gl::Framebuffer;

namespace {

constexpr int W = 640;
constexpr int H = 480;
// Mid-grey clear colour; 128/255 reads back as level 128, which every pixel outside the boxes must
// match exactly.
constexpr double kGrey = 128 / 255.0;

// The expected picture: the boxes blended in order over the grey, in doubles.
std::vector<double> expectedGrey(const std::vector<FWTOverlayBox>& boxes, std::vector<bool>& touched) {
    // Every pixel starts at the cleared grey, kept in doubles so that stacked boxes are not
    // rounded between blends.
    std::vector<double> grey(size_t(W) * H, kGrey);
    touched.assign(size_t(W) * H, false);
    for (const FWTOverlayBox& box : boxes) {
        // Box edges are inclusive on all four sides and clamped to the picture, so a box reaching
        // past an edge blends only its visible part.
        for (int y = std::max(0, box.top); y <= std::min(H - 1, box.bottom); ++y) {
            for (int x = std::max(0, box.left); x <= std::min(W - 1, box.right); ++x) {
                double& v = grey[size_t(y) * W + size_t(x)];
                // Source-over blend of the box's level at its alpha, in list order so overlaps
                // compound; e.g. level 0 at alpha 0.5 over 128/255 gives 64/255, level 64.
                v = box.grey / 255.0 * box.alpha + v * (1 - box.alpha);
                // Marks the pixels that get the one-level tolerance below.
                touched[size_t(y) * W + size_t(x)] = true;
            }
        }
    }
    return grey;
}

class FWTFramingOverlayPixelTest : public platform::gl::testing::GLTest {};

TEST_F(FWTFramingOverlayPixelTest, AllOverlaysAt640x480) {
    struct Case {
        const char* name;
        FWTFramingOverlaySettings settings;
    };
    // Each case switches on one overlay; "all" copies the mask settings and adds the other three.
    FWTFramingOverlaySettings mask;
    mask.aspectRatioOverlayEnabled = true;
    FWTFramingOverlaySettings action;
    action.actionSaveAreaOverlayEnabled = true;
    FWTFramingOverlaySettings title;
    title.titleSaveAreaOverlayEnabled = true;
    FWTFramingOverlaySettings grid;
    grid.gridEnabled = true;
    FWTFramingOverlaySettings all = mask;
    all.actionSaveAreaOverlayEnabled = all.titleSaveAreaOverlayEnabled = all.gridEnabled = true;

    FWTOpenGLContext context;
    for (const Case& c : {Case{"aspect mask", mask}, Case{"action safe", action}, Case{"title safe", title},
                          Case{"grid", grid}, Case{"all", all}}) {
        SCOPED_TRACE(c.name);
        const std::vector<FWTOverlayBox> boxes = FWTFramingOverlays::boxes(QRectF(0, 0, W, H), c.settings);
        // A fresh framebuffer per case, so one case's boxes never show in the next.
        Framebuffer target = Framebuffer::create(QSize(W, H));
        target.clear(float(kGrey), float(kGrey), float(kGrey), 1.0f);
        {
            // The binding is scoped so the draw goes into target and ends before the read.
            Framebuffer::Binding binding(target);
            // Maps picture coordinates one to one onto framebuffer pixels, so the box rectangles
            // and the expected grid line up.
            context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
            FWTFramingOverlays::draw(boxes, context);
        }
        const imaging::Bitmap pixels = target.read(imaging::PixelLayout::BGRA);
        std::vector<bool> touched;
        const std::vector<double> expected = expectedGrey(boxes, touched);
        int mismatches = 0;
        // Stops after five bad pixels so a broken overlay does not flood the log.
        for (int y = 0; y < H && mismatches < 5; ++y) {
            for (int x = 0; x < W && mismatches < 5; ++x) {
                const imaging::Rgba8 p = pixels.pixel(x, y);
                // Only red is compared: the boxes and the background are grey, so all three
                // channels carry the same level.
                const int e = int(std::lround(expected[size_t(y) * W + size_t(x)] * 255));
                const bool exact = !touched[size_t(y) * W + size_t(x)];
                // Untouched pixels must be exactly 128; touched ones may be one level off.
                if (exact ? p.r != 128 : std::abs(p.r - e) > 1) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p.r) << ", expected " << e;
                    ++mismatches;
                }
            }
        }
        // Only the combined picture is written out as an artifact.
        if (QString(c.name) == QLatin1String("all")) {
            pixels.toQImage().save(QDir(platform::testing::artifactsDir(QStringLiteral("compositor")))
                                       .filePath(QStringLiteral("framing-overlays-640x480.png")));
        }
    }
}

// The rows the 16:9 mask leaves: dark to row 59, a white line at 60 and at 420, dark from 421.
TEST_F(FWTFramingOverlayPixelTest, WideMaskRows) {
    FWTFramingOverlaySettings mask;
    mask.aspectRatioOverlayEnabled = true;
    FWTOpenGLContext context;
    Framebuffer target = Framebuffer::create(QSize(W, H));
    target.clear(float(kGrey), float(kGrey), float(kGrey), 1.0f);
    {
        Framebuffer::Binding binding(target);
        context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
        FWTFramingOverlays::draw(FWTFramingOverlays::boxes(QRectF(0, 0, W, H), mask), context);
    }
    const imaging::Bitmap pixels = target.read(imaging::PixelLayout::BGRA);
    // As a black box at half alpha leaves it: 0.502 × 0.5 × 255 = 64.
    const int dark = int(std::lround(kGrey * 0.5 * 255));
    // As white at alpha 0.3 leaves it: (0.3 + 0.502 × 0.7) × 255 ≈ 166.1, so 166.
    const int light = int(std::lround((1.0 * 0.3 + kGrey * 0.7) * 255));
    for (int y : {0, 59, 421, 479})
        EXPECT_NEAR(pixels.pixel(320, y).r, dark, 1) << "row " << y;
    for (int y : {60, 420})
        EXPECT_NEAR(pixels.pixel(320, y).r, light, 1) << "row " << y;
    // Rows inside the mask's opening, at the centre column, keep the clear grey exactly.
    for (int y : {61, 240, 419})
        EXPECT_EQ(pixels.pixel(320, y).r, 128) << "row " << y;
}

} // namespace
