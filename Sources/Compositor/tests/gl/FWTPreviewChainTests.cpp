// The live-preview chain (colour matrix, gamma, chroma key) drawn through the GLSL evaluator
// agrees with the processor's evaluator within one level per channel; and a drawn frame is
// evaluated once however often the view redraws it.
#include "CompositorTestSupport.h"
#include "DXPreviewTexture.h"

#include "CpuEvaluator.h"
#include "GLTestContext.h"
#include "GLTestHelpers.h"
#include "ImageFilters.h"

#include <gtest/gtest.h>

#include <random>

using namespace compositortest;

namespace {

// Seeded generator, so the picture is the same on every run.
imaging::Image cameraPicture(int width, int height) {
    imaging::Bitmap b(width, height, imaging::PixelLayout::BGRA);
    std::mt19937 rng(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A green screen in the middle third, noise and ramps around it.
            const bool screen = x > width / 3 && x < 2 * width / 3;
            // The low four bits, 0 to 15.
            const std::uint8_t n = std::uint8_t(rng() & 15);
            b.setPixel(x, y,
                       screen ? imaging::Rgba8{std::uint8_t(40 + n), std::uint8_t(90 + n), std::uint8_t(30 + n), 255}
                              : imaging::Rgba8{std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height),
                                               std::uint8_t(128 ^ n), 255});
        }
    return imaging::Image::fromBitmap(std::move(b));
}

class FWTPreviewChainTest : public platform::gl::testing::GLTest {};

TEST_F(FWTPreviewChainTest, GlslChainAgreesWithTheProcessorWithinOneLevel) {
    constexpr int W = 96;
    constexpr int H = 64;
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(cameraPicture(W, H));
    preview.setColorCorrectionMatrix(imaging::colorCorrectionMatrix(1.1, 0.95, 0.9, 1.2));
    preview.setGammaPower(0.8);
    preview.setDoChromaKeying(true); // the default key (40, 90, 30), range 150, feather 30
    ASSERT_TRUE(preview.doChromaKeying());

    // The frame with matrix, gamma and key applied; the processor's evaluator renders it as the
    // reference.
    const imaging::Image processed = preview.processedVideoFrame();
    const imaging::Bitmap reference =
        imaging::CpuEvaluator().render(processed, imaging::IntRect{0, 0, W, H}, imaging::PixelLayout::BGRA);

    FWTImageContext gl(FWTImageContext::Evaluator::Gl);
    // The same image rendered by the GLSL evaluator into a texture, then drawn and read back.
    const platform::gl::Texture* texture = gl.textureFor(processed, imaging::IntRect{0, 0, W, H});
    ASSERT_NE(texture, nullptr);
    const imaging::Bitmap drawn = platform::gl::testing::drawAndRead(*texture, imaging::PixelLayout::BGRA);
    ASSERT_FALSE(drawn.isNull());
    int keyed = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const imaging::Rgba8 a = drawn.pixel(x, y);
            const imaging::Rgba8 e = reference.pixel(x, y);
            // Alpha is compared at every pixel, including keyed ones.
            ASSERT_NEAR(a.a, e.a, 1) << x << ", " << y;
            if (e.a == 0) {
                ++keyed;
                continue; // no colour to compare where the key took everything
            }
            ASSERT_NEAR(a.r, e.r, 1) << x << ", " << y;
            ASSERT_NEAR(a.g, e.g, 1) << x << ", " << y;
            ASSERT_NEAR(a.b, e.b, 1) << x << ", " << y;
        }
    }
    // The screen columns are x 33 to 63, 31 of 96, about a third of the pixels (1984 of 6144);
    // more than a fifth (1228) keyed shows the key took the screen, with room for feathered edges.
    EXPECT_GT(keyed, W * H / 5) << "the green screen is keyed out";
}

TEST_F(FWTPreviewChainTest, RedrawingTheSameFrameEvaluatesItOnce) {
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(cameraPicture(32, 24));
    FWTOpenGLContext context;
    platform::gl::Framebuffer target = platform::gl::Framebuffer::create(QSize(32, 24));
    platform::gl::Framebuffer::Binding binding(target);
    context.setProjection(platform::gl::pictureProjection(QSizeF(32, 24)));
    DXTextureDrawing drawing;
    drawing.overrideAlpha = true;
    drawing.alpha = -1;
    // Three draws of the same frame.
    for (int i = 0; i < 3; ++i)
        preview.drawTextureInRect(QRectF(0, 0, 32, 24), QRectF(0, 0, 32, 24), drawing, context);
    // The redraws reuse the first evaluation, so the count stays at 1.
    EXPECT_EQ(context.coreImageContext().evaluationCount(), 1);
    // Setting a frame again, even with the same pixels, makes the next draw evaluate anew, so the
    // count becomes 2.
    preview.setVideoFrame(cameraPicture(32, 24));
    preview.drawTextureInRect(QRectF(0, 0, 32, 24), QRectF(0, 0, 32, 24), drawing, context);
    EXPECT_EQ(context.coreImageContext().evaluationCount(), 2);
    // The picture drawn is the frame, top row at the top.
    const imaging::Bitmap drawn = target.read(imaging::PixelLayout::BGRA);
    const imaging::Bitmap expected =
        imaging::CpuEvaluator().render(preview.processedVideoFrame(), imaging::PixelLayout::BGRA);
    // The drawn frame must match the processor's rendering within one level, which also checks
    // that it is not drawn upside down.
    EXPECT_TRUE(platform::gl::testing::pixelsNear(drawn, expected, 1));
}

} // namespace
