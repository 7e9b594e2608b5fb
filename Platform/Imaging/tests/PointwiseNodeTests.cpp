// Per-node tables for the colour nodes: exact pixels where the maths fixes them.
#include "ImageFilters.h"
#include "ImagingTestSupport.h"
#include "Node.h"

#include <gtest/gtest.h>

using namespace imaging;
using imaging::testing::makeBitmap;
using imaging::testing::renderRgba;

namespace {

// One pixel through a recipe step, straight RGBA in and out.
Rgba8 through(Rgba8 in, const std::function<Image(const Image&)>& step, PixelLayout layout = PixelLayout::RGBA) {
    // The pixel is built as RGBA and then converted, so the step under test reads the requested
    // layout while renderRgba turns the result back to straight RGBA.
    const Image source =
        Image::fromBitmap(makeBitmap(1, 1, PixelLayout::RGBA, [&](int, int) { return in; }).converted(layout));
    return renderRgba(step(source)).pixel(0, 0);
}

} // namespace

TEST(ColorMatrixNode, CorrectionRowsFollowTintAndSaturation) {
    // Saturation 0 gives the luma rows for all three colours, whatever the tint.
    const params::ColorMatrix grey = colorCorrectionMatrix(1.7, 0.3, 2.0, 0.0);
    // All three colour rows come out as luma weights whatever the tints are, so at saturation 0
    // the tint has no effect.
    for (const Vector4& row : {grey.red, grey.green, grey.blue}) {
        EXPECT_FLOAT_EQ(row.x, 0.299f);
        EXPECT_FLOAT_EQ(row.y, 0.587f);
        EXPECT_FLOAT_EQ(row.z, 0.114f);
        EXPECT_FLOAT_EQ(row.w, 0.0f);
    }
    EXPECT_EQ(grey.alpha, (Vector4{0, 0, 0, 1}));
    EXPECT_EQ(grey.bias, (Vector4{0, 0, 0, 0}));
    // Factors 1 and saturation 1 (correction off) are the identity: no node is made.
    const Image source = Image::fromBitmap(Bitmap(2, 2, PixelLayout::BGRA));
    EXPECT_TRUE(colorMatrix(source, colorCorrectionMatrix(1, 1, 1, 1)).isSameRecipe(source));
    // Saturation 0.5 with a red tint of 2: R·s + 0.299k = 1.1495.
    const params::ColorMatrix half = colorCorrectionMatrix(2.0, 1.0, 1.0, 0.5);
    EXPECT_FLOAT_EQ(half.red.x, 1.1495f);
    // The green diagonal is 1·0.5 + 0.587·0.5, and blue.x is the luma part alone (0.299·0.5), so
    // the tint only scales the diagonal.
    EXPECT_FLOAT_EQ(half.green.y, 0.7935f);
    EXPECT_FLOAT_EQ(half.blue.x, 0.1495f);
}

TEST(ColorMatrixNode, PixelTable) {
    struct Case {
        const char* name;
        params::ColorMatrix matrix;
        Rgba8 in;
        Rgba8 out;
    };
    params::ColorMatrix swapAndBias;
    swapAndBias.red = {0, 0, 1, 0};
    swapAndBias.blue = {1, 0, 0, 0};
    swapAndBias.bias = {0, 0.1f, 0, 0};
    params::ColorMatrix fade; // alpha row halves alpha
    fade.alpha = {0, 0, 0, 0.5f};
    // Worked values: the grey case gives 0.299·200 + 0.587·100 + 0.114·50 = 124.2, which is 124.
    // The tint case gives 200·1.2 = 240 and 50·0.5 = 25. The clamp case gives 250·1.2 = 300,
    // clamped to 255. For swap and bias, the green row stays the default, so 20 + 0.1·255 = 45.5
    // rounds to 46. In the half-alpha case the matrix still sees 200, 100, 50, which shows it acts
    // on straight colour.
    const Case cases[] = {
        {"grey", colorCorrectionMatrix(1, 1, 1, 0), {200, 100, 50, 255}, {124, 124, 124, 255}},
        {"tint", colorCorrectionMatrix(1.2, 1.0, 0.5, 1), {200, 100, 50, 255}, {240, 100, 25, 255}},
        {"clamped above", colorCorrectionMatrix(1.2, 1.0, 1.0, 1), {250, 0, 0, 255}, {255, 0, 0, 255}},
        {"works on straight colour", colorCorrectionMatrix(1, 1, 1, 0), {200, 100, 50, 128}, {124, 124, 124, 128}},
        {"swap and bias", swapAndBias, {10, 20, 30, 255}, {30, 46, 10, 255}},
        {"alpha row", fade, {200, 100, 50, 200}, {200, 100, 50, 100}},
        {"transparent stays black", colorCorrectionMatrix(1.5, 1, 1, 1), {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(through(c.in, [&](const Image& i) { return colorMatrix(i, c.matrix); }), c.out) << c.name;
}

TEST(GammaNode, PowerOfStraightColourKeepsAlpha) {
    struct Case {
        double power;
        std::uint8_t in;
        std::uint8_t out; // round(255·(in/255)^power)
    };
    // Worked value: 128 at power 0.5 is 255·√(128/255) ≈ 180.7, which rounds to 181. The blue
    // channel stays at 255 and alpha at 200, which shows the power is taken of straight colour and
    // alpha is not touched.
    const Case cases[] = {{0.5, 0, 0},     {0.5, 1, 16},     {0.5, 64, 128},     {0.5, 128, 181},
                          {0.5, 255, 255}, {2.2, 1, 0},      {2.2, 64, 12},      {2.2, 128, 56},
                          {2.2, 200, 149}, {1 / 2.2, 1, 21}, {1 / 2.2, 64, 136}, {1 / 2.2, 200, 228}};
    for (const Case& c : cases) {
        const Rgba8 out = through({c.in, c.in, 255, 200}, [&](const Image& i) { return gammaAdjust(i, c.power); });
        EXPECT_EQ(out.r, c.out) << "power " << c.power << " of " << int(c.in);
        EXPECT_EQ(out.b, 255);
        EXPECT_EQ(out.a, 200);
    }
    const Image source = Image::fromBitmap(Bitmap(1, 1, PixelLayout::BGRA));
    // Power 1 builds no node and hands back the input recipe.
    EXPECT_TRUE(gammaAdjust(source, 1.0).isSameRecipe(source)) << "power 1 is the identity";
}

TEST(ColorControlsNode, SaturationBrightnessContrast) {
    struct Case {
        double saturation, brightness, contrast;
        Rgba8 out;
    };
    // Input (200, 100, 50); luma weights 0.2125, 0.7154, 0.0721.
    const Case cases[] = {{0, 0, 1, {118, 118, 118, 255}},
                          {1, 0.1, 1, {226, 126, 76, 255}},
                          {1, 0, 2, {255, 73, 0, 255}},
                          {1.5, 0, 1, {241, 91, 16, 255}}};
    for (const Case& c : cases)
        EXPECT_EQ(through({200, 100, 50, 255},
                          [&](const Image& i) { return colorControls(i, c.saturation, c.brightness, c.contrast); }),
                  c.out)
            << c.saturation << " " << c.brightness << " " << c.contrast;
}

TEST(ChromaKeyNode, SquaredDistanceRampOnTheOriginalColours) {
    const Color key{51 / 255.0f, 204 / 255.0f, 51 / 255.0f, 1};
    struct Case {
        const char* name;
        Rgba8 original;
        double range, feather;
        std::uint8_t alpha;
    };
    // Alpha is 0 when the squared distance to the key is below range², 255 when it is above (range
    // + feather)², and a linear ramp in between. Here the ramp runs from 0.01 to 0.04. A blue
    // offset of 20 gives (20/255)² ≈ 0.006, which is keyed out. An offset of 69 gives about 0.073,
    // which is kept. With zero range and zero feather only an exact match is keyed, and with zero
    // feather the ramp becomes a step.
    const Case cases[] = {
        {"the key itself", {51, 204, 51, 255}, 0.1, 0.1, 0},
        {"inside the range", {51, 204, 71, 255}, 0.1, 0.1, 0},
        {"on the ramp", {51, 204, 89, 255}, 0.1, 0.1, 104}, // ((38/255)² − 0.01)/0.03 · 255
        {"beyond the feather", {51, 204, 120, 255}, 0.1, 0.1, 255},
        {"no range or feather keys only the key", {51, 204, 51, 255}, 0, 0, 0},
        {"no range or feather keeps its neighbour", {51, 204, 52, 255}, 0, 0, 255},
        {"no feather is a step", {51, 204, 71, 255}, 0.1, 0, 0},
    };
    for (const Case& c : cases) {
        // The picture is keyed on the original's colours: filter the picture to blue so that
        // its own colour could not decide the key.
        const Bitmap original = makeBitmap(1, 1, PixelLayout::RGBA, [&](int, int) { return c.original; });
        const Bitmap picture = makeBitmap(1, 1, PixelLayout::RGBA, [](int, int) { return Rgba8{0, 0, 255, 255}; });
        const Rgba8 out = renderRgba(chromaKey(Image::fromBitmap(picture.clone()), Image::fromBitmap(original.clone()),
                                               key, c.range, c.feather))
                              .pixel(0, 0);
        EXPECT_EQ(out.a, c.alpha) << c.name;
        if (c.alpha > 0) {
            // The blue stays at 255 even at partial alpha, so the result is read back as straight
            // colour.
            EXPECT_EQ(out.b, 255) << c.name << ": the colour stays, only alpha changes";
        }
    }
}

TEST(SourceOverNode, PremultipliedBlend) {
    struct Case {
        Rgba8 fg, bg, out;
    };
    // Half over opaque: the front adds 128 to red, and the back keeps 255·(1 − 128/255) = 127 of
    // its blue.
    const Case cases[] = {
        {{255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},   // opaque front wins
        {{255, 0, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}},     // transparent front
        {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}}, // half over opaque
        {{0, 255, 0, 128}, {0, 0, 0, 0}, {0, 255, 0, 128}},       // over nothing keeps the front
    };
    for (const Case& c : cases) {
        const Image fg = Image::fromBitmap(makeBitmap(1, 1, PixelLayout::RGBA, [&](int, int) { return c.fg; }));
        const Image bg = Image::fromBitmap(makeBitmap(1, 1, PixelLayout::RGBA, [&](int, int) { return c.bg; }));
        EXPECT_EQ(renderRgba(fg.composited(bg)).pixel(0, 0), c.out);
    }
}

TEST(SourceOverNode, ExtentIsTheUnionAndUncoveredPixelsAreTransparent) {
    const Image fg = Image::fromBitmap(makeBitmap(2, 1, PixelLayout::RGBA, [](int, int) {
                         return Rgba8{255, 0, 0, 255};
                     })).transformed(AffineTransform::translation(3, 0));
    const Image bg = Image::fromBitmap(makeBitmap(2, 1, PixelLayout::RGBA, [](int, int) {
        return Rgba8{0, 0, 255, 255};
    }));
    const Image both = fg.composited(bg);
    // The front covers x 3..5 and the back covers x 0..2, so the union is 0..5 and column 2 lies
    // in neither.
    EXPECT_EQ(both.extent(), Rect(0, 0, 5, 1));
    const Bitmap out = renderRgba(both);
    EXPECT_EQ(out.pixel(0, 0), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(out.pixel(2, 0), (Rgba8{0, 0, 0, 0}));
    EXPECT_EQ(out.pixel(4, 0), (Rgba8{255, 0, 0, 255}));
}

TEST(CheckerboardNode, SquaresAnchoredAtTheCentre) {
    params::Checkerboard p;
    p.center = {0, 0};
    p.width = 2;
    p.color0 = {1, 1, 1, 1};
    p.color1 = {0.8f, 0.8f, 0.8f, 1};
    const Image board = checkerboard(p);
    EXPECT_TRUE(board.extent().isInfinite());
    // Rows of the bitmap are top first: region (0, 0, 4, 4) has its y = 0 row at the bottom.
    const Bitmap out = CpuEvaluator().render(board, IntRect{0, 0, 4, 4}, PixelLayout::RGBA);
    const Rgba8 white{255, 255, 255, 255}, grey{204, 204, 204, 255};
    // The centre square covers x and y in [0, 2). Pixel (2, 3) is x = 2, y = 0, one square to the
    // right, so it is grey. Pixel (3, 0) is x = 3, y = 3, diagonal to the centre square, so it is
    // white again.
    EXPECT_EQ(out.pixel(0, 3), white) << "the square at the centre has color0";
    EXPECT_EQ(out.pixel(1, 2), white);
    EXPECT_EQ(out.pixel(2, 3), grey);
    EXPECT_EQ(out.pixel(0, 1), grey);
    EXPECT_EQ(out.pixel(3, 0), white);
    EXPECT_TRUE(checkerboard({{0, 0}, {}, {}, 0}).isNull()) << "zero width";
}
