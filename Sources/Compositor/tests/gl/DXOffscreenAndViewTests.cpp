// The off-screen buffer (sizes, blending), the checkerboard, the texture view's geometry and
// colour picking, and the overlay generator's maps and render-once behaviour.
#include "CompositorTestSupport.h"
#include "DXCheckerboardTexture.h"
#include "DXOpenGLPBuffer.h"
#include "DXPreviewTexture.h"
#include "DXTextureViewRenderer.h"
#include "FWTQuartzCompositionTextureGenerator.h"

#include "GLTestContext.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace compositortest;
using platform::gl::Framebuffer;

namespace {

// Tests that create buffers need a GL context; the fitting test below is a plain TEST and runs
// without one.
class DXOpenGLPBufferTest : public platform::gl::testing::GLTest {};

TEST(DXOpenGLPBufferFit, SizesWithinTheLimitAreKeptAndLargerOnesScaledDown) {
    const auto any = [](QSize) { return true; };
    EXPECT_EQ(DXOpenGLPBuffer::fitToHardware(QSize(1920, 1080), 8192, any), QSize(1920, 1080));
    // 16384 is twice the limit, so both sides are halved and the aspect ratio is kept: 8192×2048.
    EXPECT_EQ(DXOpenGLPBuffer::fitToHardware(QSize(16384, 4096), 8192, any), QSize(8192, 2048));
    EXPECT_EQ(DXOpenGLPBuffer::fitToHardware(QSize(4096, 16384), 8192, any), QSize(2048, 8192));
    // Halved until the driver accepts it, but never below a width of 64.
    EXPECT_EQ(DXOpenGLPBuffer::fitToHardware(QSize(1920, 1080), 8192, [](QSize s) { return s.width() <= 500; }),
              QSize(480, 270));
    // Refused at every size, 1920×1080 is halved five times to a width of 60, and the height 1080
    // / 32 = 33.75 ends as 33.
    EXPECT_EQ(DXOpenGLPBuffer::fitToHardware(QSize(1920, 1080), 8192, [](QSize) { return false; }), QSize(60, 33));
}

TEST_F(DXOpenGLPBufferTest, EmptySizesGiveNoBuffer) {
    QString why;
    // A zero width yields no buffer and fills the reason string.
    EXPECT_EQ(DXOpenGLPBuffer::create(0, 480, &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    auto buffer = DXOpenGLPBuffer::create(1920, 1080);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->realBufferSize(), QSizeF(1920, 1080));
    EXPECT_FLOAT_EQ(buffer->textureScale(), 1.0f);
}

TEST_F(DXOpenGLPBufferTest, AlphaMinusOneReplacesAndHalfBlends) {
    FWTOpenGLContext context;
    auto buffer = DXOpenGLPBuffer::create(8, 8);
    ASSERT_NE(buffer, nullptr);
    // Clears the buffer, then fills it with opaque blue; unlockFocus ends that drawing before the
    // buffer is drawn into another target.
    ASSERT_TRUE(buffer->lockFocusWithClearBuffer(true, context));
    context.quadRenderer()->fill(platform::gl::Quad::fromRect(QRectF(0, 0, 8, 8)), {0, 0, 1, 1},
                                 platform::gl::BlendMode::SourceAlpha);
    buffer->unlockFocus(context);

    // -1 replaces the red target with the buffer's blue; 0.5 blends the two evenly, the expected
    // value built by mix.
    for (float alpha : {-1.0f, 0.5f}) {
        Framebuffer target = Framebuffer::create(QSize(8, 8));
        target.clear(1, 0, 0, 1);
        {
            Framebuffer::Binding binding(target);
            context.setProjection(platform::gl::pictureProjection(QSizeF(8, 8)));
            buffer->drawInRect(QRectF(0, 0, 8, 8), QRectF(0, 0, 8, 8), alpha, false, context);
        }
        const imaging::Rgba8 p = target.read(imaging::PixelLayout::BGRA).pixel(4, 4);
        const Unit expected =
            alpha < 0 ? unit({0, 0, 255, 255}) : mix(unit({255, 0, 0, 255}), unit({0, 0, 255, 255}), 0.5);
        EXPECT_TRUE(near(p, expected)) << "alpha " << alpha;
    }
}

TEST_F(DXOpenGLPBufferTest, CheckerboardIsAnchoredAtTheOriginAndRefusesHugeRectangles) {
    FWTOpenGLContext context;
    DXCheckerboardTexture checkerboard;
    Framebuffer target = Framebuffer::create(QSize(40, 30));
    target.clear(0, 0, 0, 0);
    {
        Framebuffer::Binding binding(target);
        context.setProjection(platform::gl::pictureProjection(QSizeF(40, 30)));
        // Square size 9; the rectangle's left edge of 3.7 is floored to 3, and squares are counted
        // from the target's origin, not from the rectangle.
        checkerboard.drawRect(QRectF(3.7, 2, 30, 20), 9, context);
    }
    const imaging::Bitmap pixels = target.read(imaging::PixelLayout::BGRA);
    // Squares on a grid from (0, 0): column + row even is grey 0.8.
    EXPECT_EQ(pixels.pixel(4, 3), (imaging::Rgba8{204, 204, 204, 255}));   // square (0, 0)
    // x = 10 is in column 1 (10 / 9) and row 0, an odd sum, so the square is white.
    EXPECT_EQ(pixels.pixel(10, 3), (imaging::Rgba8{255, 255, 255, 255}));  // square (1, 0)
    EXPECT_EQ(pixels.pixel(10, 10), (imaging::Rgba8{204, 204, 204, 255})); // square (1, 1)
    EXPECT_EQ(pixels.pixel(2, 3).a, 0) << "left of the floored rectangle";
    EXPECT_FALSE(DXCheckerboardTexture::drawsRect(QRectF(0, 0, 2800, 1000), 9));
    EXPECT_TRUE(DXCheckerboardTexture::drawsRect(QRectF(0, 0, 2700, 1000), 9));
}

TEST(DXTextureViewGeometry, FitsWithThePixelAspectRatioAndMapsClicks) {
    DXCVTexture texture(QStringLiteral("Cue"));
    texture.setVideoFrame(solidImage(720, 576, {1, 2, 3, 255}));
    // 720 × 1.0667 ≈ 768 display pixels wide; 768×576 and 800×600 are both 4:3, so the fit fills
    // the bounds exactly.
    texture.setTexturePixelAspectRatio(1.0667);
    // A 400×300-point view at double resolution: 768×576 fitted into 800×600.
    EXPECT_EQ(DXTextureViewRenderer::calculateTextureDrawingRect(&texture, QRectF(0, 0, 800, 600), false),
              QRectF(0, 0, 800, 600));
    // Without a texture the drawing rectangle is empty.
    EXPECT_TRUE(DXTextureViewRenderer::calculateTextureDrawingRect(nullptr, QRectF(0, 0, 800, 600), false).isEmpty());

    DXCVTexture picture(QStringLiteral("Live"));
    picture.setVideoFrame(solidImage(640, 480, {1, 2, 3, 255}));
    picture.setTexturePixelAspectRatio(1.0);
    // A 4:3 picture in a wide view: letterboxed left and right.
    const QRectF bounds(0, 0, 800, 480);
    // 640×480 fits the height of 480 at scale 1, leaving (800 − 640) / 2 = 80 on each side.
    EXPECT_EQ(DXTextureViewRenderer::calculateTextureDrawingRect(&picture, bounds, false), QRectF(80, 0, 640, 480));
    // View x 400 minus the 80 margin is picture x 320; y is unchanged at scale 1.
    EXPECT_EQ(DXTextureViewRenderer::pixelForPoint(&picture, bounds, QPointF(400, 240)), QPointF(320, 240));
    // x = 40 falls in the left margin, so no pixel is returned.
    EXPECT_FALSE(DXTextureViewRenderer::pixelForPoint(&picture, bounds, QPointF(40, 240)).has_value());
}

// A generator that paints one disc at a movie point and counts its paints.
class DiscGenerator : public FWTQuartzCompositionTextureGenerator {
protected:
    // A white disc of radius 8 at the centre: the centre pixel turns opaque while the corners stay
    // transparent.
    void paintOverlay(QPainter& painter, QSizeF size) override {
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(size.width() / 2, size.height() / 2), 8, 8);
    }
};

TEST(FWTQuartzCompositionTextureGenerator, CoordinateMaps) {
    DiscGenerator g;
    g.setMovieSize(QSizeF(1280, 720));
    const double m = g.margin();
    EXPECT_DOUBLE_EQ(m, 8.0);
    QPointF raw;
    // The 640×360 rectangle at (100, 50) shows the 1280×720 movie at half size: (420 − 100) × 2 =
    // 640 and (230 − 50) × 2 = 360.
    EXPECT_EQ(g.pointInMovieForMousePosition(QPointF(420, 230), QRectF(100, 50, 640, 360), &raw), QPointF(640, 360));
    // (90, 40) maps to (−20, −20), which is reported through raw, while the returned point is
    // clamped to the margin.
    EXPECT_EQ(g.pointInMovieForMousePosition(QPointF(90, 40), QRectF(100, 50, 640, 360), &raw), QPointF(m, m));
    EXPECT_EQ(raw, QPointF(-20, -20));

    g.setMovieSize(QSizeF(1000, 600));
    EXPECT_EQ(g.pointForVector(QPointF(0.25, 0.5)), QPointF(250, 300));
    // Vectors run y upwards: (0, 1) maps to (0, 0), clamped to (8, 8); in the next check 150 / 600
    // = 0.25 becomes 0.75.
    EXPECT_EQ(g.pointForVector(QPointF(0, 1)), QPointF(8, 8));
    EXPECT_EQ(g.vectorForPoint(QPointF(500, 150)), QPointF(0.5, 0.75));
    // Points of interest keep y downwards: 150 / 600 = 0.25.
    EXPECT_EQ(g.pointOfInterestForPoint(QPointF(500, 150)), QPointF(0.5, 0.25));
    EXPECT_EQ(g.pointForPointOfInterest(QPointF(0.5, 0.25)), QPointF(500, 150));
    // x values of 4 and 996 lie within the 8-point margin of the edges 0 and 1000 and come out as
    // those edges; 500 is kept.
    EXPECT_EQ(g.destinationXCoordForMouseLoc(4), 0);
    EXPECT_EQ(g.destinationXCoordForMouseLoc(500), 500);
    EXPECT_EQ(g.destinationXCoordForMouseLoc(996), 1000);
    // A square of side 2 × 8, centred on the point.
    EXPECT_EQ(g.hitRectForPoint(QPointF(100, 100)), QRectF(92, 92, 16, 16));
    EXPECT_DOUBLE_EQ(FWTQuartzCompositionTextureGenerator::distanceBetweenPoint(QPointF(0, 0), QPointF(3, 4)), 5.0);
}

TEST(FWTQuartzCompositionTextureGenerator, PaintsOnlyWhenTheSizeChangesOrItIsDirty) {
    DiscGenerator g;
    EXPECT_FALSE(g.updateTextureForMovieRect(QRectF(0, 0, 64, 48))) << "no movie size yet";
    g.setMovieSize(QSizeF(64, 48));
    // Two rectangles of the same 64×48 size at different origins: only the first paints.
    ASSERT_TRUE(g.updateTextureForMovieRect(QRectF(10, 10, 64, 48)));
    ASSERT_TRUE(g.updateTextureForMovieRect(QRectF(20, 20, 64, 48)));
    EXPECT_EQ(g.renderCount(), 1);
    EXPECT_EQ(g.overlayImage().size(), QSize(64, 48));
    EXPECT_EQ(qAlpha(g.overlayImage().pixel(32, 24)), 255);
    EXPECT_EQ(qAlpha(g.overlayImage().pixel(0, 0)), 0);
    g.updateTextureForMovieRect(QRectF(0, 0, 128, 96));
    EXPECT_EQ(g.renderCount(), 2);
    // A new scale factor with the same rectangle also triggers a paint.
    g.setViewScaleFactor(2.0f);
    g.updateTextureForMovieRect(QRectF(0, 0, 128, 96));
    EXPECT_EQ(g.renderCount(), 3);
}

} // namespace
