// How a live picture is drawn: which frame (processed, current, plain) and with which alpha.
#include "CompositorTestSupport.h"
#include "DXPreviewTexture.h"

#include "GLTestContext.h"

#include <gtest/gtest.h>

using namespace compositortest;
using platform::gl::Framebuffer;

namespace {

class DXCVTextureDrawingTest : public platform::gl::testing::GLTest {
protected:
    // The texture drawn over an opaque red 8×8 target; the centre pixel.
    imaging::Rgba8 drawnOverRed(DXCVTexture& texture, const DXTextureDrawing& drawing) {
        // The opaque red ground shows how much of the picture's alpha reached the target: an
        // opaque draw hides it, a half-alpha draw leaves half of it.
        Framebuffer target = Framebuffer::create(QSize(8, 8));
        target.clear(1, 0, 0, 1);
        {
            Framebuffer::Binding binding(target);
            context.setProjection(platform::gl::pictureProjection(QSizeF(8, 8)));
            // The source rectangle is the whole requested size, so the picture is stretched over
            // all 8×8 target pixels.
            texture.drawTextureInRect(QRectF(0, 0, 8, 8), QRectF(QPointF(0, 0), texture.requestedSize()), drawing,
                                      context);
        }
        return target.read(imaging::PixelLayout::BGRA).pixel(4, 4);
    }
    FWTOpenGLContext context;
};

TEST_F(DXCVTextureDrawingTest, UnprocessedDrawingsTakeThePlainFrameOrElseTheProcessedOne) {
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(solidImage(8, 8, {0, 0, 255, 255}));
    // The green row takes the blue input and the red and blue rows give zero, so the processed
    // frame of solid blue comes out green.
    imaging::params::ColorMatrix blueToGreen;
    blueToGreen.red = {0, 0, 0, 0};
    blueToGreen.green = {0, 0, 1, 0};
    blueToGreen.blue = {0, 0, 0, 0};
    preview.setColorCorrectionMatrix(blueToGreen);
    DXTextureDrawing drawing;
    drawing.overrideAlpha = true;
    // With overrideAlpha set, -1 draws opaque: each expectation below is the chosen frame's colour
    // with no red in it.
    drawing.alpha = -1;

    EXPECT_TRUE(near(drawnOverRed(preview, drawing), unit({0, 255, 0, 255}))) << "processed";
    drawing.useProcessedVideoFrame = false;
    EXPECT_TRUE(near(drawnOverRed(preview, drawing), unit({0, 0, 255, 255}))) << "current, unfiltered";
    // Asks for the plain frame; none is set yet, so the processed frame is drawn again.
    drawing.unprocessed = true;
    EXPECT_TRUE(near(drawnOverRed(preview, drawing), unit({0, 255, 0, 255}))) << "no plain frame: processed";
    preview.setPlainVideoFrame(solidImage(8, 8, {255, 255, 255, 255}));
    EXPECT_EQ(preview.sourceSize(), QSizeF(8, 8));
    EXPECT_TRUE(near(drawnOverRed(preview, drawing), unit({255, 255, 255, 255}))) << "plain";
}

TEST_F(DXCVTextureDrawingTest, KeyedPicturesIgnoreTheDrawingAlpha) {
    DXPreviewTexture preview(QStringLiteral("Live"));
    preview.setVideoFrame(solidImage(8, 8, {0, 0, 255, 255}));
    DXTextureDrawing half;
    half.overrideAlpha = true;
    half.alpha = 0.5f;
    // Blue at 0.5 over red gives half of each.
    EXPECT_TRUE(near(drawnOverRed(preview, half), mix(unit({255, 0, 0, 255}), unit({0, 0, 255, 255}), 0.5)))
        << "key off: the alpha decides";
    preview.setDoChromaKeying(true); // the default key is far from blue: nothing keyed
    EXPECT_TRUE(near(drawnOverRed(preview, half), unit({0, 0, 255, 255}))) << "key on: the key's alpha decides";

    DXTextureDrawing hidden;
    // A default drawing does not override visibility, so the hidden texture leaves the red
    // untouched.
    preview.setIsTextureVisible(false);
    EXPECT_TRUE(near(drawnOverRed(preview, hidden), unit({255, 0, 0, 255}))) << "invisible, no override";
    hidden.overrideIsVisible = true;
    EXPECT_TRUE(near(drawnOverRed(preview, hidden), unit({0, 0, 255, 255})));
}

} // namespace
