// Disc blur, unsharp mask and the fake-miniature blend against direct reference sums.
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "TiltShiftRecipe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace imaging;
using namespace imaging::testing;

namespace {

// Premultiplied double pixels of a straight RGBA bitmap, plane rows (y up).
struct Plane {
    // Width, height and one premultiplied RGBA quadruple in [0, 1] per pixel, with row 0 at the
    // bottom.
    int w, h;
    std::vector<std::array<double, 4>> px;
    const std::array<double, 4>& at(int x, int y) const { return px[size_t(y * w + x)]; }
};

// Converts to straight RGBA first so pixel() yields straight bytes, flips rows into plane order,
// and premultiplies in doubles so that the references average colour weighted by alpha.
Plane planeOf(const Bitmap& b) {
    const Bitmap s = b.converted(PixelLayout::RGBA);
    Plane p{s.width(), s.height(), {}};
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const Rgba8 c = s.pixel(x, p.h - 1 - y);
            const double a = c.a / 255.0;
            p.px.push_back({c.r / 255.0 * a, c.g / 255.0 * a, c.b / 255.0 * a, a});
        }
    }
    return p;
}

// Expected straight bytes of a premultiplied double pixel.
Rgba8 toBytes(const std::array<double, 4>& v) {
    // Clamps alpha, undoes premultiplication and rounds to nearest by adding 0.5 before
    // truncation; zero alpha gives black.
    const double a = std::clamp(v[3], 0.0, 1.0);
    auto c = [&](double x) { return std::uint8_t(std::clamp(a > 0 ? x / a : 0.0, 0.0, 1.0) * 255 + 0.5); };
    return {c(v[0]), c(v[1]), c(v[2]), std::uint8_t(a * 255 + 0.5)};
}

// Returns the largest channel difference from the reference; (x0, y0) is the plane position of
// out's bottom-left pixel, so bitmap row r is plane row y0 + height − 1 − r.
int worstAgainst(const Bitmap& out, int x0, int y0, const std::function<std::array<double, 4>(int, int)>& expected) {
    int worst = 0;
    for (int r = 0; r < out.height(); ++r) {
        for (int x = 0; x < out.width(); ++x) {
            const Rgba8 e = toBytes(expected(x0 + x, y0 + out.height() - 1 - r));
            const Rgba8 g = out.pixel(x, r);
            // Colour under zero alpha carries nothing, so pixels that are transparent on both
            // sides are not compared.
            if (e.a == 0 && g.a == 0)
                continue;
            worst =
                std::max({worst, std::abs(e.r - g.r), std::abs(e.g - g.g), std::abs(e.b - g.b), std::abs(e.a - g.a)});
        }
    }
    return worst;
}

} // namespace

TEST(DiscBlurNode, MeanOverTheDiscMatchesDirectSum) {
    const Bitmap noise = noiseBitmap(17, 13, PixelLayout::RGBA, 7, false);
    const Plane in = planeOf(noise);
    for (double r : {1.0, 2.5, 8.0 / 3.0, 5.0}) {
        const Image blurred = discBlur(Image::fromBitmap(noise.clone()), r);
        const int R = int(std::floor(r));
        // The extent grows by r on every side, while the rendered region grows by floor(r), the
        // furthest whole-pixel offset.
        EXPECT_DOUBLE_EQ(blurred.extent().minX(), -r);
        EXPECT_DOUBLE_EQ(blurred.extent().maxY(), 13 + r);
        const IntRect region{-R, -R, 17 + 2 * R, 13 + 2 * R};
        const Bitmap out = CpuEvaluator().render(blurred, region, PixelLayout::RGBA);
        const int worst = worstAgainst(out, region.x, region.y, [&](int x, int y) {
            std::array<double, 4> sum{0, 0, 0, 0};
            int taps = 0;
            for (int dy = -R; dy <= R; ++dy) {
                for (int dx = -R; dx <= R; ++dx) {
                    // An offset is in the disc when dx² + dy² ≤ r²; for r = 2.5 the corners of the
                    // 5×5 square (8 > 6.25) drop out, leaving 21 taps, and r = 1 leaves the 5-tap
                    // cross.
                    if (dx * dx + dy * dy > r * r)
                        continue;
                    ++taps;
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= in.w || sy >= in.h)
                        continue; // outside the picture counts as transparent
                    for (int c = 0; c < 4; ++c)
                        sum[size_t(c)] += in.at(sx, sy)[size_t(c)];
                }
            }
            // Dividing by every tap, including those outside the picture, lets the edges fade
            // towards transparency.
            for (double& v : sum)
                v /= taps;
            return sum;
        });
        EXPECT_LE(worst, 1) << "radius " << r;
    }
    const Image source = Image::fromBitmap(noise.clone());
    // floor(0.5) is 0, so the only tap is the pixel itself and discBlur is expected to hand back
    // its input recipe.
    EXPECT_TRUE(discBlur(source, 0.5).isSameRecipe(source)) << "no whole-pixel offset: identity";
}

TEST(DiscBlurNode, ClampedInputKeepsFlatBordersFlat) {
    const Image flat = Image::fromBitmap(makeBitmap(40, 30, PixelLayout::BGRA, [](int, int) {
        return Rgba8{90, 30, 200, 255};
    }));
    // Clamping extends the edge colour outward, so even at the corners a 16-pixel disc sees only
    // the flat colour; cropping brings the result back to 40×30.
    const Bitmap out = renderRgba(discBlur(flat.clampedToExtent(), 16).cropped(flat.extent()));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(out.pixel(x, y), (Rgba8{90, 30, 200, 255})) << x << "," << y;
}

TEST(UnsharpMaskNode, SharpensAgainstAnEdgeRepeatedGaussian) {
    const Bitmap noise = noiseBitmap(19, 11, PixelLayout::RGBA, 3, true);
    const Plane in = planeOf(noise);
    for (double sigma : {0.8, 2.5}) {
        const double intensity = 0.5;
        const Bitmap out = renderRgba(unsharpMask(Image::fromBitmap(noise.clone()), sigma, intensity));
        ASSERT_EQ(out.width(), 19);
        // The reference kernel reaches max(1, ceil(3σ)): 3 for σ = 0.8 and 8 for σ = 2.5, with
        // samples clamped to the edge pixel.
        const int support = int(std::max(1.0, std::ceil(3 * sigma)));
        const int worst = worstAgainst(out, 0, 0, [&](int x, int y) {
            std::array<double, 4> blur{0, 0, 0, 0};
            double total = 0;
            for (int dy = -support; dy <= support; ++dy) {
                for (int dx = -support; dx <= support; ++dx) {
                    const double w = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
                    const auto& p = in.at(std::clamp(x + dx, 0, in.w - 1), std::clamp(y + dy, 0, in.h - 1));
                    for (int c = 0; c < 4; ++c)
                        blur[size_t(c)] += w * p[size_t(c)];
                    total += w;
                }
            }
            std::array<double, 4> v;
            // The sharpened value is p + k·(p − blur/total); alpha is held in [0, 1] and each
            // colour in [0, a], so the result stays a valid premultiplied pixel.
            const double a = std::clamp(in.at(x, y)[3] + intensity * (in.at(x, y)[3] - blur[3] / total), 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                v[size_t(c)] = std::clamp(
                    in.at(x, y)[size_t(c)] + intensity * (in.at(x, y)[size_t(c)] - blur[size_t(c)] / total), 0.0, a);
            v[3] = a;
            return v;
        });
        EXPECT_LE(worst, 1) << "sigma " << sigma;
    }
}

TEST(UnsharpMaskNode, FlatPictureHasNoBorderHalo) {
    const Image flat = Image::fromBitmap(makeBitmap(12, 9, PixelLayout::RGBA, [](int, int) {
        return Rgba8{100, 150, 200, 255};
    }));
    // With edge-repeated sampling, the blur of a flat picture equals the picture, so p − blur is
    // zero everywhere, borders included.
    const Bitmap out = renderRgba(unsharpMask(flat, 2.0, 1.0));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(out.pixel(x, y), (Rgba8{100, 150, 200, 255}));
    EXPECT_TRUE(unsharpMask(flat, 2.0, 0).isSameRecipe(flat));
}

TEST(FakeMiniatureNode, BlendFollowsDistanceFromTheFocusLine) {
    // Sharp red, medium green, large blue, 8 × 100; a horizontal focus line at y = 50. With
    // h = 100 and blurDistance 0.5 the full-blur distance D is 30.
    const auto flat = [](Rgba8 c) {
        return Image::fromBitmap(makeBitmap(8, 100, PixelLayout::RGBA, [=](int, int) { return c; }));
    };
    const Image sharp = flat({255, 0, 0, 255}), medium = flat({0, 255, 0, 255}), large = flat({0, 0, 255, 255});
    const Bitmap out = renderRgba(fakeMiniature(sharp, medium, large, {0, 0.5}, {1, 0.5}, 0.5));
    struct Case {
        int planeRow; // pixel centre at planeRow + 0.5
        Rgba8 expected;
    };
    // The expected values imply t = d/D, with sharp at t = 0, medium at 0.5 and large at 1, mixed
    // linearly in between.
    const Case cases[] = {
        {57, {128, 128, 0, 255}}, // d = 7.5: t = 0.25, halfway sharp → medium
        {42, {128, 128, 0, 255}}, // the same distance below the line
        {72, {0, 128, 128, 255}}, // d = 22.5: halfway medium → large
        {80, {0, 0, 255, 255}},   // d = 30: large
        {99, {0, 0, 255, 255}},   // beyond: large
    };
    for (const Case& c : cases)
        EXPECT_EQ(out.pixel(3, 99 - c.planeRow), c.expected) << "row " << c.planeRow;
    // Bitmap row 49 is plane row 50, whose centre lies 0.5 above the line.
    EXPECT_NEAR(out.pixel(3, 49).r, 247, 1) << "d = 0.5 is nearly sharp: 255·(1 − 1/30)";

    // Coinciding or non-finite focus points give the sharp picture (a restored document may
    // hold them).
    for (const auto& [v0, v1] : {std::pair<Point, Point>{{0.4, 0.4}, {0.4, 0.4}}, {{NAN, 0}, {1, 1}}}) {
        const Bitmap same = renderRgba(fakeMiniature(sharp, medium, large, v0, v1, 1.0));
        // Row 10 is far from any line, so pure red there shows that no blend was applied at all.
        EXPECT_EQ(same.pixel(3, 10), (Rgba8{255, 0, 0, 255}));
    }
}

TEST(FakeMiniatureNode, ShortBlurDistanceOnTallPicturesStillBlends) {
    // At h = 1080 and blurDistance 0.2 the handle formula gives a negative distance
    // ((0.7·1080 − 30)/3·(−0.3) + 30 = −42.6); it is held at one pixel, so everything but the
    // focus line itself shows the large blur instead of garbage.
    const auto flat = [](Rgba8 c) {
        return Image::fromBitmap(makeBitmap(4, 1080, PixelLayout::RGBA, [=](int, int) { return c; }));
    };
    const Bitmap out = renderRgba(
        fakeMiniature(flat({255, 0, 0, 255}), flat({0, 255, 0, 255}), flat({0, 0, 255, 255}), {0, 0.5}, {1, 0.5}, 0.2));
    // The top and bottom rows lie hundreds of pixels from the line, far beyond the one-pixel
    // full-blur distance.
    EXPECT_EQ(out.pixel(1, 0), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(out.pixel(1, 1079), (Rgba8{0, 0, 255, 255}));
    // Bitmap row 539 is plane row 540, centred 0.5 from the line; only its opacity is checked, and
    // all three inputs are opaque.
    EXPECT_EQ(out.pixel(1, 539).a, 255);
}

TEST(TiltShiftRecipe, RadiiFollowWidthAndResultLiesAtTheOrigin) {
    const TiltShiftSettings defaults;
    struct Case {
        double width;
        float blur, sharpen;
    };
    // The blur and sharpen radii scale with width: 1920 gives 8 and 4, so 640 gives a third of
    // each.
    const Case cases[] = {{1920, 8, 4}, {640, 8.0f / 3, 4.0f / 3}, {960, 4, 2}};
    for (const Case& c : cases) {
        const TiltShiftRadii r = tiltShiftRadii(c.width, defaults);
        EXPECT_FLOAT_EQ(r.blur, c.blur);
        EXPECT_FLOAT_EQ(r.sharpen, c.sharpen);
    }
    const Image moved = Image::fromBitmap(noiseBitmap(64, 48, PixelLayout::BGRA, 5, true))
                            .transformed(AffineTransform::translation(100, 50));
    const Image shifted = tiltShift(moved, defaults);
    // The input was moved to (100, 50), yet the result's extent starts at the origin with the
    // picture's 64×48 size.
    EXPECT_EQ(shifted.extent(), Rect(0, 0, 64, 48));
    EXPECT_EQ(shifted.node()->kind(), NodeKind::FakeMiniature);
    // A saturation change makes a different, greyer result; the earlier recipe is untouched.
    TiltShiftSettings grey = defaults;
    grey.saturation = 0;
    const Bitmap before = renderRgba(shifted);
    const Bitmap greyed = renderRgba(tiltShift(moved, grey));
    EXPECT_GT(maxDifference(before, greyed), 10);
    // Rendering the first recipe again gives the same pixels, so building the grey recipe changed
    // nothing they share.
    EXPECT_TRUE(renderRgba(shifted).samePixels(before));
    const Rgba8 g = greyed.pixel(30, 20);
    // With saturation 0, the three channels of a pixel agree within one level.
    EXPECT_NEAR(g.r, g.g, 1);
    EXPECT_NEAR(g.g, g.b, 1);
}
