#include "BlendMode.h"
#include "Framebuffer.h"
#include "GLTestContext.h"
#include "GLTestHelpers.h"
#include "QuadRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform::gl;
using namespace platform::gl::testing;
using imaging::Bitmap;
using imaging::PixelLayout;
using imaging::Rgba8;

namespace {

struct Colour {
    double r, g, b, a;
};

std::uint8_t toByte(double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The destination every case is drawn over, and the picture drawn (straight colour).
constexpr Rgba8 destination{51, 102, 153, 128};
constexpr Rgba8 source{200, 100, 40, 128};

Colour unit(Rgba8 p) { return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}; }

struct BlendCase {
    const char* name;
    QuadPaint paint;
    // The expected result from straight source s and destination d.
    Colour (*expected)(Colour s, Colour d);
};

Colour over(Colour s, Colour d, double colourWeight, double alphaIn) {
    return {s.r * colourWeight + d.r * (1 - colourWeight), s.g * colourWeight + d.g * (1 - colourWeight),
            s.b * colourWeight + d.b * (1 - colourWeight), alphaIn + d.a};
}

const BlendCase blendCases[] = {
    // Alpha −1: an opaque copy replaces the destination, its alpha included.
    {"alpha -1 (copy)", paintForAlpha(-1.0f), [](Colour s, Colour) { return s; }},
    // Pictures in memory and off-screen buffers at alpha 0.5: their own alpha times 0.5 blends
    // the colour; the destination alpha grows by the drawn alpha (one, one).
    {"alpha 0.5", paintForAlpha(0.5f), [](Colour s, Colour d) { return over(s, d, s.a * 0.5, s.a * 0.5); }},
    // Live pictures with the key on: the keyed alpha decides, the drawing alpha does not.
    {"alpha 0.5, key on", paintForKeyedAlpha(0.5f, true), [](Colour s, Colour d) { return over(s, d, s.a, s.a); }},
    // Key off: the drawing alpha decides, whatever the picture's own alpha.
    {"alpha 0.5, key off", paintForKeyedAlpha(0.5f, false), [](Colour s, Colour d) { return over(s, d, 0.5, s.a); }},
    {"alpha -1, key on (copy)", paintForKeyedAlpha(-1.0f, true), [](Colour s, Colour) { return s; }},
};

class BlendTableTest : public GLEachContextTest {};

// Every row of the table on a 4×4 buffer over a known destination, from a straight and from a
// premultiplied copy of the same picture (drawing straightens premultiplied texels first).
TEST_P(BlendTableTest, BlendsOverAKnownDestination) {
    QuadRenderer renderer;
    ASSERT_TRUE(renderer.initialize());
    for (PixelLayout layout : {PixelLayout::BGRA, PixelLayout::BGRAPremultiplied}) {
        const Bitmap picture = solidBitmap(4, 4, PixelLayout::BGRA, source).converted(layout);
        Texture texture = Texture::create(QSize(4, 4));
        ASSERT_TRUE(texture.upload(picture));
        for (const BlendCase& c : blendCases) {
            Framebuffer target = Framebuffer::create(QSize(4, 4));
            const Colour d = unit(destination);
            target.clear(float(d.r), float(d.g), float(d.b), float(d.a));
            {
                Framebuffer::Binding binding(target);
                renderer.setProjection(pictureProjection(QSizeF(4, 4)));
                // Only the left half is drawn; the right half must keep the destination.
                renderer.drawTexture(texture, Quad::fromRect(QRectF(0, 0, 2, 4)), QRectF(0, 0, 2, 4), c.paint);
            }
            const Bitmap read = target.read(PixelLayout::RGBA);
            const Colour e = c.expected(unit(source), d);
            const Rgba8 expected{toByte(e.r), toByte(e.g), toByte(e.b), toByte(e.a)};
            // Premultiplied texels carry a little rounding of their own.
            const int tolerance = imaging::isPremultiplied(layout) ? 2 : 1;
            const Bitmap expectedLeft = solidBitmap(2, 4, PixelLayout::RGBA, expected);
            const Bitmap expectedRight = solidBitmap(2, 4, PixelLayout::RGBA, destination);
            Bitmap left(2, 4, PixelLayout::RGBA);
            Bitmap right(2, 4, PixelLayout::RGBA);
            ASSERT_TRUE(target.readInto(left, QRect(0, 0, 2, 4)));
            ASSERT_TRUE(target.readInto(right, QRect(2, 0, 2, 4)));
            EXPECT_TRUE(pixelsNear(left, expectedLeft, tolerance)) << c.name << " from " << imaging::layoutName(layout);
            EXPECT_TRUE(pixelsNear(right, expectedRight, 1)) << c.name << ": outside the quad";
            EXPECT_FALSE(read.isNull());
        }
    }
}

// Premultiplied source-over, the mode of composited premultiplied pictures.
TEST_P(BlendTableTest, PremultipliedOver) {
    QuadRenderer renderer;
    ASSERT_TRUE(renderer.initialize());
    const Bitmap picture = solidBitmap(2, 2, PixelLayout::RGBAPremultiplied, Rgba8{100, 50, 20, 128});
    Texture texture = Texture::create(QSize(2, 2));
    ASSERT_TRUE(texture.upload(picture));
    Framebuffer target = Framebuffer::create(QSize(2, 2));
    target.setContentsPremultiplied(true);
    target.clear(0.2f, 0.2f, 0.2f, 0.4f); // premultiplied (51, 51, 51, 102)
    {
        Framebuffer::Binding binding(target);
        renderer.setProjection(pictureProjection(QSizeF(2, 2)));
        QuadPaint paint;
        paint.blend = BlendMode::PremultipliedOver;
        renderer.drawTexture(texture, Quad::fromRect(QRectF(0, 0, 2, 2)), QRectF(0, 0, 2, 2), paint);
    }
    const Bitmap read = target.read(PixelLayout::RGBAPremultiplied);
    const double k = 1.0 - 128 / 255.0;
    const Rgba8 expected{toByte((100 + 51 * k) / 255.0), toByte((50 + 51 * k) / 255.0), toByte((20 + 51 * k) / 255.0),
                         toByte((128 + 102 * k) / 255.0)};
    EXPECT_TRUE(pixelsNear(read, solidBitmap(2, 2, PixelLayout::RGBAPremultiplied, expected), 2));
}

INSTANTIATE_TEST_SUITE_P(Contexts, BlendTableTest, allContextKinds(), contextKindParamName);

} // namespace
