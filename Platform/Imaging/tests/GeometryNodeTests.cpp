// Affine transform, crop, clamp, Lanczos scale, translate-and-scale and orientation.
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "Node.h"
#include "Orientation.h"

#include <gtest/gtest.h>

using namespace imaging;
using imaging::testing::makeBitmap;
using imaging::testing::renderRgba;

namespace {

// 4×3, pixel (x, y) = (40x, 60y, 7, 255), row 0 at the top.
Image ramp() {
    return Image::fromBitmap(makeBitmap(4, 3, PixelLayout::RGBA, [](int x, int y) {
        return Rgba8{std::uint8_t(40 * x), std::uint8_t(60 * y), 7, 255};
    }));
}

Image solid(int w, int h, Rgba8 c) {
    return Image::fromBitmap(makeBitmap(w, h, PixelLayout::BGRA, [&](int, int) { return c; }));
}

} // namespace

TEST(AffineNode, WholePixelMovesAreExactAndExtentsFollow) {
    const Image moved = ramp().transformed(AffineTransform::translation(5, -2));
    EXPECT_EQ(moved.extent(), Rect(5, -2, 4, 3));
    const Bitmap out = renderRgba(moved);
    EXPECT_EQ(out.width(), 4);
    EXPECT_EQ(out.pixel(3, 2), (Rgba8{120, 120, 7, 255}));
    // Two transforms become one node; an identity makes none; a singular one gives nothing.
    const Image twice = moved.transformed(AffineTransform::translation(-5, 2));
    EXPECT_EQ(twice.node()->kind(), NodeKind::Source);
    EXPECT_TRUE(ramp().transformed(AffineTransform::scale(0, 1)).isNull());
}

TEST(AffineNode, QuarterTurnPermutesPixels) {
    // (x, y) → (−y, x), then back into the first quadrant.
    const AffineTransform turn{0, 1, -1, 0, 3, 0};
    const Image turned = ramp().transformed(turn);
    EXPECT_EQ(turned.extent(), Rect(0, 0, 3, 4));
    const Bitmap out = renderRgba(turned);
    const Bitmap in = renderRgba(ramp());
    // Plane pixel (i, j) of the input lands at (2 − j, i).
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out.pixel(2 - j, 3 - i), in.pixel(i, 2 - j)) << i << "," << j;
}

TEST(AffineNode, ScalingInterpolatesAndKeepsEdges) {
    // Doubling a two-pixel ramp: tent samples at the centres 0.25, 0.75, ... of the input.
    const Image two = Image::fromBitmap(makeBitmap(2, 1, PixelLayout::RGBA, [](int x, int) {
        return Rgba8{std::uint8_t(x ? 200 : 0), 0, 0, 255};
    }));
    const Bitmap up = renderRgba(two.transformed(AffineTransform::scale(2, 1)));
    ASSERT_EQ(up.width(), 4);
    EXPECT_EQ(up.pixel(0, 0).r, 0) << "edge repeated, not faded";
    EXPECT_EQ(up.pixel(1, 0).r, 50);
    EXPECT_EQ(up.pixel(2, 0).r, 150);
    EXPECT_EQ(up.pixel(3, 0).r, 200);
    EXPECT_EQ(up.pixel(3, 0).a, 255);
    // Shrinking a flat picture leaves it flat to the border.
    const Bitmap down =
        renderRgba(solid(30, 20, {10, 120, 230, 255}).transformed(AffineTransform::scale(1 / 3.0, 0.25)));
    ASSERT_EQ(down.width(), 10);
    ASSERT_EQ(down.height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(down.pixel(x, y), (Rgba8{10, 120, 230, 255}));
}

TEST(AffineNode, ShrinkingAveragesInsteadOfAliasing) {
    // One-pixel stripes shrunk by 4 become their mean, not a sample of one stripe.
    const Image stripes = Image::fromBitmap(makeBitmap(64, 8, PixelLayout::RGBA, [](int x, int) {
        return x % 2 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255};
    }));
    const Bitmap out = renderRgba(stripes.transformed(AffineTransform::scale(0.25, 1)));
    for (int x = 1; x < out.width() - 1; ++x)
        EXPECT_NEAR(out.pixel(x, 4).r, 128, 2) << x;
}

TEST(CropNode, KeepsPixelsWhoseCentreIsInside) {
    const Image cropped = ramp().cropped(Rect(0.6, 1, 2.0, 5));
    EXPECT_EQ(cropped.extent(), Rect(0.6, 1, 2.0, 2));
    const Bitmap out = CpuEvaluator().render(cropped, IntRect{0, 0, 4, 3}, PixelLayout::RGBA);
    // Columns with centres 1.5 and 2.5 are in; rows y = 1, 2 (bitmap rows 1 and 0) are in.
    EXPECT_EQ(out.pixel(0, 0).a, 0);
    EXPECT_EQ(out.pixel(1, 0), (Rgba8{40, 0, 7, 255}));
    EXPECT_EQ(out.pixel(2, 1), (Rgba8{80, 60, 7, 255}));
    EXPECT_EQ(out.pixel(3, 1).a, 0);
    EXPECT_EQ(out.pixel(1, 2).a, 0) << "row y = 0 is outside";
    EXPECT_TRUE(ramp().cropped(Rect(10, 10, 2, 2)).extent().isEmpty());
}

TEST(ClampNode, RepeatsEdgePixelsWithoutLimit) {
    const Image clamped = ramp().clampedToExtent();
    EXPECT_TRUE(clamped.extent().isInfinite());
    const Bitmap out = CpuEvaluator().render(clamped, IntRect{-2, -2, 8, 7}, PixelLayout::RGBA);
    const Bitmap in = renderRgba(ramp());
    // Bitmap pixel (x, y) of the output shows plane (x − 2, 4 − y); the input bitmap row r is plane 2 − r.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int px = std::clamp(x - 2, 0, 3), py = std::clamp(4 - y, 0, 2);
            ASSERT_EQ(out.pixel(x, y), in.pixel(px, 2 - py)) << x << "," << y;
        }
    }
    EXPECT_TRUE(clamped.clampedToExtent().isSameRecipe(clamped));
}

TEST(LanczosNode, ScalesTheExtentAndPreservesFlatAreas) {
    struct Case {
        double scale, aspect;
        Rect extent;
    };
    const Case cases[] = {{0.5, 1, Rect(0, 0, 15, 10)},
                          {2, 1, Rect(0, 0, 60, 40)},
                          {2.0 / 3, 1, Rect(0, 0, 20, 40.0 / 3)},
                          {0.5, 1.5, Rect(0, 0, 22.5, 10)}};
    for (const Case& c : cases) {
        const Image scaled = lanczosScale(solid(30, 20, {10, 120, 230, 255}), c.scale, c.aspect);
        EXPECT_DOUBLE_EQ(scaled.extent().width(), c.extent.width());
        EXPECT_DOUBLE_EQ(scaled.extent().height(), c.extent.height());
        // Whole pixels inside the extent (a fractional edge pixel whose centre is outside is
        // not part of the picture).
        const IntRect whole{0, 0, int(c.extent.width()), int(c.extent.height())};
        const Bitmap out = CpuEvaluator().render(scaled, whole, PixelLayout::RGBA);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), (Rgba8{10, 120, 230, 255})) << c.scale << " " << x << "," << y;
    }
    const Image source = solid(2, 2, {});
    EXPECT_TRUE(lanczosScale(source, 1, 1).isSameRecipe(source));
    EXPECT_TRUE(lanczosScale(source, 0, 1).isNull());
    EXPECT_TRUE(lanczosScale(source, 1, -1).isNull());
}

TEST(LanczosNode, HalvingStripesGivesTheirMeanAndUpscalingHitsSamples) {
    const Image stripes = Image::fromBitmap(makeBitmap(32, 4, PixelLayout::RGBA, [](int x, int) {
        return x % 2 ? Rgba8{200, 200, 200, 255} : Rgba8{0, 0, 0, 255};
    }));
    const Bitmap half = renderRgba(lanczosScale(stripes, 0.5, 1));
    for (int x = 2; x < 14; ++x)
        EXPECT_NEAR(half.pixel(x, 1).r, 100, 1) << x;
    // Tripling puts every input pixel's centre on an output centre: those keep their value.
    const Bitmap in = renderRgba(ramp());
    const Bitmap tripled = renderRgba(lanczosScale(ramp(), 3, 1));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(tripled.pixel(3 * x + 1, 3 * y + 1), in.pixel(x, y)) << x << "," << y;
}

TEST(TranslateAndScale, MovesAndScalesInsideTheInputExtent) {
    const Image source = ramp();
    EXPECT_TRUE(translateAndScale(source, 0, 0, 1, 1).isSameRecipe(source)) << "the neutral values";
    const Image moved = translateAndScale(source, 1, 0, 1, 1);
    EXPECT_EQ(moved.extent(), source.extent());
    const Bitmap out = renderRgba(moved);
    const Bitmap in = renderRgba(source);
    EXPECT_EQ(out.pixel(0, 0).a, 0) << "uncovered column is transparent";
    EXPECT_EQ(out.pixel(1, 0), in.pixel(0, 0));
    EXPECT_EQ(out.pixel(3, 2), in.pixel(2, 2));
    // Scale 2 about the extent origin: output centre 2.5 reads input position 1.25, a quarter
    // past pixel 0's centre 0.5 + 0.5 → 30 on the 0, 40, 80 ramp; centre 3.5 reads 1.75 → 50.
    const Bitmap scaled = renderRgba(translateAndScale(source, 0, 0, 2, 1));
    EXPECT_EQ(scaled.pixel(0, 0), in.pixel(0, 0));
    EXPECT_EQ(scaled.pixel(2, 0).r, 30);
    EXPECT_EQ(scaled.pixel(3, 0).r, 50);
    EXPECT_EQ(translateAndScale(source, 3, 1, 0.5, 2).node()->kind(), NodeKind::TranslateAndScale);
    EXPECT_EQ(translateAndScale(source, 3, 1, 0.5, 2).node()->as<params::TranslateAndScale>().xs, 0.5);
}

TEST(Orientation, TransformsAndRectanglesByCode) {
    const Rect e(0, 0, 100, 50);
    struct Case {
        int code;
        Point topRightMapsTo;
    };
    const Case cases[] = {{0, {100, 50}}, {1, {0, 50}}, {2, {100, 0}}, {3, {0, 0}}, {7, {100, 50}}, {-1, {100, 50}}};
    for (const Case& c : cases)
        EXPECT_EQ(orientationTransform(c.code, e).map({100, 50}), c.topRightMapsTo) << c.code;

    EXPECT_EQ(rotateRect({10, 20, 100, 50}, 3), (SignedRect{110, 70, -100, -50}));
    EXPECT_EQ(rotateRect({10, 20, 100, 50}, 1), (SignedRect{110, 20, -100, 50}));
    EXPECT_EQ(rotateRect({10, 20, 100, 50}, 2), (SignedRect{10, 70, 100, -50}));
    EXPECT_EQ(rotateRect({10, 20, 100, 50}, 9), (SignedRect{10, 20, 100, 50}));

    // A half turn twice is the picture itself, and the extent never moves.
    const Image once = orientedImage(ramp().transformed(AffineTransform::translation(7, 3)), 3);
    EXPECT_EQ(once.extent(), Rect(7, 3, 4, 3));
    EXPECT_TRUE(renderRgba(orientedImage(orientedImage(ramp(), 3), 3)).samePixels(renderRgba(ramp())));
    EXPECT_TRUE(orientedImage(ramp(), 7).isSameRecipe(orientedImage(ramp(), 0)) == false); // distinct sources
    EXPECT_EQ(orientedImage(ramp(), 7).node()->kind(), NodeKind::Source);
}
