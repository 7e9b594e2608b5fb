/*
 * Runs the Framebuffer tests once under each context kind. They cover reading back top row first
 * in A,R,G,B bytes, reading a sub-area into an existing padded bitmap, and refusing bad sizes and
 * reads without leaving a GL error. They also check that Binding restores the previous framebuffer
 * and viewport. Drawing goes through QuadRenderer with a projection in picture coordinates, where
 * y = 0 is the top row.
 */
#include "Framebuffer.h"
#include "GLError.h"
#include "GLTestContext.h"
#include "GLTestHelpers.h"
#include "QuadRenderer.h"

#include <gtest/gtest.h>

using namespace platform::gl;
using namespace platform::gl::testing;
using imaging::Bitmap;
using imaging::PixelLayout;
using imaging::Rgba8;

namespace {

// The empty subclass gives the parameterized suite its own name for INSTANTIATE_TEST_SUITE_P.
class FramebufferTest : public GLEachContextTest {};

// What is drawn at the top of the picture (y = 0 in picture coordinates) comes back as the
// first row, in A,R,G,B byte order: the form captured frames are stored in.
TEST_P(FramebufferTest, ReadsBackArgbTopRowFirst) {
    Framebuffer target = Framebuffer::create(QSize(5, 4));
    ASSERT_FALSE(target.isNull());
    // Clearing to transparent black makes every pixel that is not drawn read back as all zeros.
    target.clear(0, 0, 0, 0);
    QuadRenderer renderer;
    ASSERT_TRUE(renderer.initialize());
    {
        Framebuffer::Binding binding(target);
        renderer.setProjection(pictureProjection(QSizeF(target.size())));
        // Red across the whole top row (5 × 1); the second fill puts blue in the single
        // bottom-right pixel at (4, 3).
        renderer.fill(Quad::fromRect(QRectF(0, 0, 5, 1)), {1.0f, 0.0f, 0.0f, 1.0f});
        renderer.fill(Quad::fromRect(QRectF(4, 3, 1, 1)), {0.0f, 0.0f, 1.0f, 1.0f});
    }
    const Bitmap read = target.read(PixelLayout::ARGB);
    ASSERT_EQ(read.layout(), PixelLayout::ARGB);
    // In ARGB the first four bytes of row 0 are A, R, G, B of pixel (0, 0): red reads as 255, 255,
    // 0, 0.
    const std::uint8_t* top = read.scanLine(0);
    EXPECT_EQ(top[0], 255); // A
    EXPECT_EQ(top[1], 255); // R
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(top[3], 0);
    EXPECT_EQ(read.pixel(2, 1), (Rgba8{0, 0, 0, 0}));
    // Row 3 at pixel 4, four bytes per pixel, starts 4 × 4 = 16 bytes in, giving A = 255, R = 0
    // and B = 255.
    const std::uint8_t* bottomRight = read.scanLine(3) + 4 * 4;
    EXPECT_EQ(bottomRight[0], 255);
    EXPECT_EQ(bottomRight[3], 255); // B
    EXPECT_EQ(bottomRight[1], 0);
}

TEST_P(FramebufferTest, ReadsAnAreaIntoAReusedBitmap) {
    const Bitmap picture = randomBitmap(6, 5, PixelLayout::BGRA, 21);
    Framebuffer target = Framebuffer::create(QSize(6, 5));
    ASSERT_TRUE(target.texture().upload(picture));
    // A 4×4 bitmap with 24-byte rows (16 bytes of pixels plus 8 of padding), cleared. The read
    // must follow its row stride.
    Bitmap into(4, 4, PixelLayout::BGRA, Bitmap::Contents::Cleared, 4 * 4 + 8);
    // The area's corner (2, 1) lands at the bitmap's (0, 0): into (2, 1) must equal picture (4,
    // 2).
    ASSERT_TRUE(target.readInto(into, QRect(2, 1, 3, 2)));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(into.pixel(x, y), picture.pixel(x + 2, y + 1));
        }
    }
    // (3, 3) lies outside the 3×2 area just written, so it must still hold the cleared zeros.
    EXPECT_EQ(into.pixel(3, 3), (Rgba8{0, 0, 0, 0})) << "outside the area stays untouched";
}

TEST_P(FramebufferTest, RefusesBadSizesAndReads) {
    platform::Error error;
    // A zero width is refused with BadArgumentError and a null framebuffer.
    EXPECT_TRUE(Framebuffer::create(QSize(0, 480), TextureTarget::Rectangle, &error).isNull());
    EXPECT_EQ(error.code(), BadArgumentError);
    Framebuffer big = Framebuffer::create(QSize(1920, 1080));
    EXPECT_FALSE(big.isNull()) << "a full-HD buffer fits every OpenGL 3.3 driver";

    Framebuffer target = Framebuffer::create(QSize(4, 4));
    Bitmap small(2, 2, PixelLayout::ARGB);
    // An empty area is refused.
    EXPECT_FALSE(target.readInto(small, {}, &error));
    EXPECT_EQ(error.code(), BadArgumentError);
    // QRect(3, 3, 2, 2) reaches to pixel (4, 4), past the last index 3 of the 4×4 buffer.
    EXPECT_FALSE(target.readInto(small, QRect(3, 3, 2, 2), &error)) << "area outside the buffer";
    EXPECT_TRUE(Framebuffer().read(PixelLayout::ARGB).isNull());
    // None of the refused calls may leave a GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The binding puts back whatever framebuffer and viewport were in use.
TEST_P(FramebufferTest, BindingRestoresThePreviousTarget) {
    Framebuffer outer = Framebuffer::create(QSize(8, 8));
    Framebuffer inner = Framebuffer::create(QSize(2, 3));
    Framebuffer::Binding outerBinding(outer);
    {
        // Binding the 2×3 framebuffer sets the viewport to its size.
        Framebuffer::Binding innerBinding(inner);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 2);
        EXPECT_EQ(viewport[3], 3);
    }
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    // Once the inner binding ends, the outer framebuffer and its 8-wide viewport must be in use
    // again.
    EXPECT_EQ(GLuint(bound), outer.id());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
}

INSTANTIATE_TEST_SUITE_P(Contexts, FramebufferTest, allContextKinds(), contextKindParamName);

} // namespace
