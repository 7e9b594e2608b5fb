// The CPU evaluator as a whole: regions, bands and threads must not change a pixel.
#include "CpuEvaluator.h"
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "MovieFrameFit.h"
#include "TiltShiftRecipe.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <thread>

using namespace imaging;
using namespace imaging::testing;

namespace {

// A recipe that uses every kind of step: resampling, blurs, clamps, fused colour steps and a
// picture read by several consumers.
Image everything() {
    // Opaque 120×90 noise (seed 11) gives the recipe a fixed, reproducible input.
    const Image camera = Image::fromBitmap(noiseBitmap(120, 90, PixelLayout::BGRA, 11, true));
    const Image framed = fitToMovieFrame(camera, 1.0, 96, 54, 1.0);
    TiltShiftSettings tilt;
    tilt.saturation = 1.3;
    tilt.vector0 = {0.1, 0.3};
    tilt.vector1 = {0.9, 0.6};
    const Image shifted = tiltShift(colorMatrix(framed, colorCorrectionMatrix(1.1, 0.9, 1.0, 1.2)), tilt);
    // The framed picture feeds both the colour path and the chroma key, so it has more than one
    // consumer.
    const Image keyed = chromaKey(gammaAdjust(shifted, 0.8), framed, {0.2f, 0.8f, 0.2f, 1}, 0.3, 0.1);
    params::Checkerboard board;
    board.width = 7;
    // The final crop gives a finite 96×54 extent; without it the composite over the checkerboard
    // could not be rendered whole.
    return keyed.composited(checkerboard(board)).cropped(Rect(0, 0, 96, 54));
}

} // namespace

TEST(CpuEvaluator, RegionsAreCutsOfTheWhole) {
    const Image recipe = everything();
    CpuEvaluator evaluator;
    const Bitmap whole = evaluator.render(recipe, IntRect{0, 0, 96, 54}, PixelLayout::RGBA);
    saveArtifact(whole, "evaluator-everything.png");
    // The regions cover an interior window, both corner pixels, a right-hand strip, and one that
    // starts at negative plane coordinates.
    const IntRect regions[] = {{10, 5, 30, 20}, {0, 0, 1, 1}, {95, 53, 1, 1}, {40, 0, 56, 54}, {-5, -5, 20, 20}};
    for (const IntRect& r : regions) {
        const Bitmap part = evaluator.render(recipe, r, PixelLayout::RGBA);
        ASSERT_EQ(part.width(), r.width);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                // Bitmap row 0 is the region's top, while plane y grows upward. For {10, 5, 30,
                // 20}, maxY is 25, so row 0 is plane y 24, which is row 53 − 24 = 29 of the whole
                // render.
                const int px = r.x + x, py = r.maxY() - 1 - y; // plane coordinates
                // Plane pixels left of or below the origin lie outside the cropped extent and must
                // come back fully transparent.
                const Rgba8 expected = (px < 0 || py < 0) ? Rgba8{} : whole.pixel(px, 53 - py);
                ASSERT_EQ(part.pixel(x, y), expected) << "region " << r.x << "," << r.y << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(CpuEvaluator, SameResultOnOneThreadAndOnMany) {
    const Image recipe = everything();
    // One worker against seven: the band split must not change any pixel.
    WorkerPool one(1), many(7);
    const Bitmap a = CpuEvaluator(&one).render(recipe, IntRect{0, 0, 96, 54}, PixelLayout::ARGB);
    const Bitmap b = CpuEvaluator(&many).render(recipe, IntRect{0, 0, 96, 54}, PixelLayout::ARGB);
    EXPECT_TRUE(a.samePixels(b));
    // Several threads rendering the same recipe at once each get the same picture.
    std::vector<Bitmap> results(4);
    // All four threads share the same pool and recipe. Each writes only its own slot of results,
    // indexed by t.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            results[size_t(t)] = CpuEvaluator(&many).render(recipe, IntRect{0, 0, 96, 54}, PixelLayout::ARGB);
        });
    for (auto& th : threads)
        th.join();
    for (const Bitmap& r : results)
        EXPECT_TRUE(r.samePixels(a));
}

TEST(CpuEvaluator, OutputLayoutsHoldTheSamePicture) {
    const Image recipe = everything();
    // Straight RGBA is the reference for every other layout.
    const Bitmap reference = CpuEvaluator().render(recipe, IntRect{0, 0, 96, 54}, PixelLayout::RGBA);
    for (PixelLayout layout : {PixelLayout::ARGB, PixelLayout::ARGBPremultiplied, PixelLayout::BGRA,
                               PixelLayout::BGRAPremultiplied, PixelLayout::RGBAPremultiplied}) {
        const Bitmap out = CpuEvaluator().render(recipe, IntRect{0, 0, 96, 54}, layout);
        EXPECT_EQ(out.layout(), layout);
        // Premultiplied bytes lose colour precision where alpha is small; the picture is the same.
        EXPECT_LE(maxDifference(out, reference), isPremultiplied(layout) ? 255 : 0) << layoutName(layout);
        // Converted to premultiplied form, every layout must match the reference exactly.
        // maxDifference also skips pixels that are transparent in both.
        EXPECT_EQ(maxDifference(out.converted(PixelLayout::RGBAPremultiplied),
                                reference.converted(PixelLayout::RGBAPremultiplied)),
                  0)
            << layoutName(layout);
    }
}

TEST(CpuEvaluator, RefusesWhatCannotBeRendered) {
    CpuEvaluator evaluator;
    // An empty recipe gives a null bitmap rather than a blank one.
    EXPECT_TRUE(evaluator.render(Image(), IntRect{0, 0, 4, 4}, PixelLayout::BGRA).isNull());
    const Image pic = Image::fromBitmap(Bitmap(4, 4, PixelLayout::BGRA));
    // A zero-width region is refused.
    EXPECT_TRUE(evaluator.render(pic, IntRect{0, 0, 0, 4}, PixelLayout::BGRA).isNull());
    // Rendering without a region uses the extent, and a clamped extent is infinite.
    EXPECT_TRUE(evaluator.render(pic.clampedToExtent(), PixelLayout::BGRA).isNull()) << "infinite extent";
    Bitmap wrongSize(3, 4, PixelLayout::BGRA);
    // The target is 3 wide but the region is 4, so nothing is rendered.
    EXPECT_FALSE(evaluator.render(pic, IntRect{0, 0, 4, 4}, wrongSize));
    // Far outside the picture: transparent, nothing else.
    const Bitmap away = evaluator.render(pic, IntRect{1000, 1000, 3, 3}, PixelLayout::BGRA);
    EXPECT_EQ(away.pixel(1, 1), (Rgba8{0, 0, 0, 0}));
}

TEST(CpuEvaluator, RendersIntoAGivenBitmap) {
    const Image pic = Image::fromBitmap(makeBitmap(3, 2, PixelLayout::RGBA, [](int x, int y) {
        return Rgba8{std::uint8_t(x * 50), std::uint8_t(y * 50), 9, 255};
    }));
    // The row stride of 64 bytes exceeds the 12 bytes three ARGB pixels need, so rendering must
    // follow rowBytes, not width.
    Bitmap target(3, 2, PixelLayout::ARGB, Bitmap::Contents::Cleared, 64); // padded rows
    ASSERT_TRUE(CpuEvaluator().render(pic, IntRect{0, 0, 3, 2}, target));
    // Pixel (2, 1) was built as (2·50, 1·50, 9, 255); it survives the ARGB conversion unchanged.
    EXPECT_EQ(target.pixel(2, 1), (Rgba8{100, 50, 9, 255}));
    EXPECT_EQ(target.scanLine(0)[0], 255) << "ARGB: alpha first";
}
