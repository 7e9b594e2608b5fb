#include "ContextInfo.h"
#include "Framebuffer.h"
#include "GLError.h"
#include "GLTestContext.h"
#include "GLTestHelpers.h"
#include "QuadRenderer.h"
#include "Texture.h"

#include <gtest/gtest.h>

using namespace platform::gl;
using namespace platform::gl::testing;
using imaging::Bitmap;
using imaging::PixelLayout;
using imaging::Rgba8;

namespace {

constexpr PixelLayout allLayouts[] = {PixelLayout::ARGB, PixelLayout::ARGBPremultiplied,
                                      PixelLayout::BGRA, PixelLayout::BGRAPremultiplied,
                                      PixelLayout::RGBA, PixelLayout::RGBAPremultiplied};

class TextureTest : public GLEachContextTest {};

// Uploading from every byte order (with padded rows) and reading back into every byte order
// gives the same colours: the uploads and reads agree on what each byte means.
TEST_P(TextureTest, UploadsAndReadsBackEveryByteOrder) {
    for (PixelLayout from : allLayouts) {
        const Bitmap picture = randomBitmap(7, 5, from, 3, /*rowPadding=*/12);
        Framebuffer target = Framebuffer::create(QSize(7, 5));
        ASSERT_FALSE(target.isNull());
        platform::Error error;
        ASSERT_TRUE(target.texture().upload(picture, -1, &error)) << error.localizedDescription().toStdString();
        EXPECT_EQ(target.contentsPremultiplied(), imaging::isPremultiplied(from));
        for (PixelLayout to : allLayouts) {
            if (imaging::isPremultiplied(to) != imaging::isPremultiplied(from)) {
                continue; // alpha conversions are the bitmap's business, covered below
            }
            const Bitmap read = target.read(to);
            ASSERT_FALSE(read.isNull());
            EXPECT_TRUE(pixelsNear(read, picture.converted(to), 0))
                << imaging::layoutName(from) << " read as " << imaging::layoutName(to);
        }
    }
}

// Pictures uploaded for drawing keep their bytes and are put in order when sampled: every byte
// order draws the same picture.
TEST_P(TextureTest, DrawsUploadsOfEveryByteOrder) {
    for (PixelLayout from : allLayouts) {
        const Bitmap picture = randomBitmap(7, 5, from, 4, /*rowPadding=*/8);
        Texture texture = Texture::create(QSize(7, 5));
        ASSERT_TRUE(texture.upload(picture));
        EXPECT_EQ(texture.isPremultiplied(), imaging::isPremultiplied(from));
        // Premultiplied texels are drawn straight and premultiplied again when read.
        const int tolerance = imaging::isPremultiplied(from) ? 1 : 0;
        EXPECT_TRUE(pixelsNear(drawAndRead(texture, from), picture, tolerance)) << imaging::layoutName(from);
    }
}

// Rows in another byte order than the rest of the texture are reordered to match it; the
// first upload into a fresh texture may choose any order.
TEST_P(TextureTest, MixesByteOrdersAcrossPartialUploads) {
    const Bitmap bgra = randomBitmap(4, 4, PixelLayout::BGRA, 30);
    const Bitmap argb = randomBitmap(4, 2, PixelLayout::ARGB, 31);
    Texture texture = Texture::create(QSize(4, 4));
    ASSERT_TRUE(texture.upload(bgra, 2)); // first, partial
    EXPECT_EQ(texture.storageOrder(), PixelLayout::BGRA);
    ASSERT_TRUE(texture.uploadRows(bgra.scanLine(2), bgra.rowBytes(), bgra.layout(), 4, 2, 2));
    ASSERT_TRUE(texture.uploadRows(argb.data(), argb.rowBytes(), argb.layout(), 4, 2, 1));
    EXPECT_EQ(texture.storageOrder(), PixelLayout::BGRA);
    const Bitmap read = drawAndRead(texture, PixelLayout::RGBA);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Rgba8 expected = (y == 1 || y == 2) ? argb.pixel(x, y - 1) : bgra.pixel(x, y);
            EXPECT_EQ(read.pixel(x, y), expected) << x << "," << y;
        }
    }
    // A whole-texture upload takes the new order without reordering.
    ASSERT_TRUE(texture.upload(randomBitmap(4, 4, PixelLayout::RGBA, 32)));
    EXPECT_EQ(texture.storageOrder(), PixelLayout::RGBA);
}

TEST_P(TextureTest, ReadingConvertsTheAlphaConvention) {
    const Bitmap straight = randomBitmap(4, 3, PixelLayout::BGRA, 5);
    Framebuffer target = Framebuffer::create(QSize(4, 3));
    ASSERT_TRUE(target.texture().upload(straight));
    EXPECT_TRUE(
        pixelsNear(target.read(PixelLayout::ARGBPremultiplied), straight.converted(PixelLayout::ARGBPremultiplied), 0));
}

// Only the used rows are replaced; the rest of the texture keeps what it held, and the
// bitmap's first row lands in the top row.
TEST_P(TextureTest, UploadsOnlyTheUsedRowsFromTheTop) {
    Framebuffer target = Framebuffer::create(QSize(4, 4));
    target.clear(1, 0, 0, 1);
    const Bitmap green = solidBitmap(4, 4, PixelLayout::ARGB, Rgba8{0, 255, 0, 255});
    ASSERT_TRUE(target.texture().upload(green, 2));
    const Bitmap read = target.read(PixelLayout::ARGB);
    for (int y = 0; y < 4; ++y) {
        const Rgba8 expected = y < 2 ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255};
        EXPECT_EQ(read.pixel(3, y), expected) << "row " << y;
    }
    // Rows placed further down.
    const Bitmap blue = solidBitmap(2, 1, PixelLayout::RGBA, Rgba8{0, 0, 255, 255});
    ASSERT_TRUE(target.texture().uploadRows(blue.data(), blue.rowBytes(), blue.layout(), 2, 1, 3));
    const Bitmap after = target.read(PixelLayout::RGBA);
    EXPECT_EQ(after.pixel(1, 3), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(after.pixel(2, 3), (Rgba8{255, 0, 0, 255}));
}

TEST_P(TextureTest, RefusesUploadsThatDoNotFit) {
    Texture texture = Texture::create(QSize(4, 4));
    ASSERT_FALSE(texture.isNull());
    const Bitmap wide = solidBitmap(5, 2, PixelLayout::BGRA, Rgba8{1, 2, 3, 4});
    const Bitmap fits = solidBitmap(4, 4, PixelLayout::BGRA, Rgba8{1, 2, 3, 4});
    struct Case {
        const char* name;
        std::function<bool(platform::Error*)> upload;
    };
    const Case cases[] = {
        {"null bitmap", [&](platform::Error* e) { return texture.upload(Bitmap(), -1, e); }},
        {"wider than the texture", [&](platform::Error* e) { return texture.upload(wide, -1, e); }},
        {"more used rows than the bitmap", [&](platform::Error* e) { return texture.upload(fits, 5, e); }},
        {"rows past the bottom",
         [&](platform::Error* e) {
             return texture.uploadRows(fits.data(), fits.rowBytes(), fits.layout(), 4, 2, 3, e);
         }},
        {"row bytes shorter than the width",
         [&](platform::Error* e) { return texture.uploadRows(fits.data(), 8, fits.layout(), 4, 1, 0, e); }},
        {"no pixels", [&](platform::Error* e) { return texture.uploadRows(nullptr, 16, fits.layout(), 4, 1, 0, e); }},
        {"null texture", [&](platform::Error* e) { return Texture().upload(fits, -1, e); }},
    };
    for (const Case& c : cases) {
        platform::Error error;
        EXPECT_FALSE(c.upload(&error)) << c.name;
        EXPECT_EQ(error.domain(), GLErrorDomain) << c.name;
        EXPECT_EQ(error.code(), BadArgumentError) << c.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name << " left a GL error behind";
    }
}

TEST_P(TextureTest, RefusesSizesOutsideTheLimit) {
    platform::Error error;
    EXPECT_TRUE(Texture::create(QSize(0, 10), TextureTarget::Rectangle, &error).isNull());
    EXPECT_EQ(error.code(), BadArgumentError);
    const int limit = maxRectangleTextureSize();
    ASSERT_GT(limit, 0);
    EXPECT_TRUE(Texture::create(QSize(limit + 1, 1), TextureTarget::Rectangle, &error).isNull());
    EXPECT_TRUE(Texture::accepts(QSize(1920, 1080), TextureTarget::Rectangle));
    EXPECT_FALSE(Texture::accepts(QSize(limit * 2, 16), TextureTarget::Rectangle));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Source rectangles are texels for both targets: the middle 2×2 texels of a 4×4 picture,
// drawn with nearest sampling into a 2×2 target, are exactly those texels.
TEST_P(TextureTest, SourceRectanglesAreTexels) {
    const Bitmap picture = randomBitmap(4, 4, PixelLayout::RGBA, 9);
    QuadRenderer renderer;
    ASSERT_TRUE(renderer.initialize());
    for (TextureTarget target : {TextureTarget::Rectangle, TextureTarget::TwoD}) {
        Texture texture = Texture::create(QSize(4, 4), target);
        ASSERT_TRUE(texture.upload(picture));
        Framebuffer out = Framebuffer::create(QSize(2, 2));
        Framebuffer::Binding binding(out);
        renderer.setProjection(pictureProjection(QSizeF(2, 2)));
        QuadPaint paint;
        paint.linearFiltering = false;
        renderer.drawTexture(texture, Quad::fromRect(QRectF(0, 0, 2, 2)), QRectF(1, 1, 2, 2), paint);
        const Bitmap read = out.read(PixelLayout::RGBA);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(read.pixel(x, y), picture.pixel(x + 1, y + 1))
                    << (target == TextureTarget::Rectangle ? "rectangle" : "2D") << " texel " << x << "," << y;
            }
        }
    }
}

// The corners carry the picture: a quad whose corners run from the bottom-right back to the
// top-left shows the picture turned by half a turn.
TEST_P(TextureTest, CornersCarryThePicture) {
    const Bitmap picture = randomBitmap(3, 2, PixelLayout::BGRA, 13);
    Texture texture = Texture::create(QSize(3, 2));
    ASSERT_TRUE(texture.upload(picture));
    QuadRenderer renderer;
    ASSERT_TRUE(renderer.initialize());
    Framebuffer out = Framebuffer::create(QSize(3, 2));
    Framebuffer::Binding binding(out);
    renderer.setProjection(pictureProjection(QSizeF(3, 2)));
    const Quad halfTurn{{QPointF(3, 2), QPointF(0, 2), QPointF(0, 0), QPointF(3, 0)}};
    QuadPaint paint;
    paint.linearFiltering = false;
    renderer.drawTexture(texture, halfTurn, QRectF(0, 0, 3, 2), paint);
    const Bitmap read = out.read(PixelLayout::BGRA);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(read.pixel(x, y), picture.pixel(2 - x, 1 - y)) << x << "," << y;
        }
    }
}

// Float textures hold intermediate results beyond 8 bits; reading them as 8-bit pixels rounds
// and clamps.
TEST_P(TextureTest, FloatTexturesTakeFloatsOnly) {
    Framebuffer target = Framebuffer::create(QSize(2, 1), TextureFormat::Rgba32F);
    ASSERT_FALSE(target.isNull());
    EXPECT_EQ(target.texture().format(), TextureFormat::Rgba32F);
    const float values[8] = {0.5f, 1.5f, -0.25f, 1.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    ASSERT_TRUE(target.texture().uploadFloats(values));
    const Bitmap read = target.read(PixelLayout::RGBA);
    EXPECT_EQ(read.pixel(0, 0), (Rgba8{128, 255, 0, 255}));
    EXPECT_EQ(read.pixel(1, 0), (Rgba8{51, 102, 153, 204}));

    platform::Error error;
    const Bitmap pixels = solidBitmap(2, 1, PixelLayout::RGBA, Rgba8{1, 2, 3, 4});
    EXPECT_FALSE(target.texture().upload(pixels, -1, &error)) << "32-bit pixels into a float texture";
    EXPECT_EQ(error.code(), BadArgumentError);
    Texture bytes = Texture::create(QSize(2, 1));
    EXPECT_FALSE(bytes.uploadFloats(values, &error)) << "floats into an 8-bit texture";
    Texture single = Texture::create(QSize(3, 1), TextureFormat::R32F);
    const float three[3] = {0.0f, 0.5f, 1.0f};
    EXPECT_TRUE(single.uploadFloats(three));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Contexts, TextureTest, allContextKinds(), contextKindParamName);

} // namespace
