// The movie textures the compositor installs: the model draws into them, a view uploads and
// draws them; the processor-side key, pixel reads and the best key colour.
#include "CompositorTestSupport.h"
#include "DXGWorldTexture.h"

#include "FWTMovieTestSupport.h"

#include "GLTestContext.h"

#include <gtest/gtest.h>

using namespace compositortest;
using platform::gl::Framebuffer;

namespace {

// Columns 0–4 are green and 5–7 blue, so x = 2 probes green and x = 6 probes blue.
constexpr int W = 8;
constexpr int H = 4;

// A project of one frame: five green columns on the left, three blue on the right, and the
// top-left pixel red.
class DXGWorldTextureTest : public platform::gl::testing::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // When the base fixture skipped for want of a GL context, nothing below may run.
        if (IsSkipped())
            return;
        // Installed before the movie is created; the cast below asserts that the movie's texture
        // is a DXGWorldTexture, and TearDown uninstalls it.
        DXGWorldTexture::install();
        ASSERT_EQ(
            doc.movie.createQTMovieWithSettings(fwtest::preset(W, H, 12), fwtest::artifacts() + "/gworld.mov", false),
            0);
        imaging::Bitmap frame = solid(W, H, {0, 0, 255, 255});
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < 5; ++x)
                frame.setPixel(x, y, {0, 255, 0, 255});
        frame.setPixel(0, 0, {255, 0, 0, 255});
        // Starts at -1 so the assertion also fails if the edit never ran the lambda.
        int32_t result = -1;
        doc.edit([&] { result = doc.movie.insertFrame(imaging::Image::fromBitmap(std::move(frame)), 1.0, 1, false); });
        ASSERT_EQ(result, 0);
        doc.movie.gotoFrame(1, false);
        texture = dynamic_cast<DXGWorldTexture*>(doc.movie.movieDXTexture());
        ASSERT_NE(texture, nullptr);
        // Requesting and then running a display update makes the model draw the frame into the
        // texture, which the drawCount check confirms.
        doc.movie.requestMovieDisplayUpdate(true, false, false);
        doc.movie.updateMovieDisplay();
        ASSERT_GT(texture->drawCount(), 0);
    }
    void TearDown() override {
        DXGWorldTexture::uninstall();
        GLTest::TearDown();
    }

    imaging::Bitmap drawn(const DXTextureDrawing& drawing) {
        Framebuffer target = Framebuffer::create(QSize(W, H));
        // Cleared to transparent black, so pixels the texture does not reach read with alpha 0.
        target.clear(0, 0, 0, 0);
        {
            Framebuffer::Binding binding(target);
            context.setProjection(platform::gl::pictureProjection(QSizeF(W, H)));
            texture->drawTextureInRect(QRectF(0, 0, W, H), QRectF(0, 0, W, H), drawing, context);
        }
        return target.read(imaging::PixelLayout::BGRA);
    }

    fwtest::Document doc;
    DXGWorldTexture* texture = nullptr;
    FWTOpenGLContext context;
};

TEST_F(DXGWorldTextureTest, SizesPixelsAndBestKeyColour) {
    EXPECT_TRUE(texture->isTextureOk());
    EXPECT_EQ(texture->textureName(), QStringLiteral("Movie"));
    EXPECT_EQ(texture->requestedSize(), QSizeF(W, H));
    EXPECT_EQ(texture->textureUsedSize(), QSizeF(W, H));
    EXPECT_FLOAT_EQ(texture->textureScale(), 1.0f);
    const auto topLeft = texture->colorAtPixel(QPointF(0, 0));
    ASSERT_TRUE(topLeft.has_value());
    // Pixel (0, 0) is the red one, so its red channel reads 1.
    EXPECT_FLOAT_EQ(topLeft->r, 1.0f);
    // x = W is one past the last column, so no colour is reported.
    EXPECT_FALSE(texture->colorAtPixel(QPointF(W, 0)).has_value());
    // 19 green pixels against 12 blue and one red.
    const auto best = texture->calculateBestChromaKeyColor();
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(*best, (imaging::Color{0, 1, 0, 1}));
}

TEST_F(DXGWorldTextureTest, UploadsOnDrawAndNotWhenInvisible) {
    DXTextureDrawing plain;
    texture->setIsTextureVisible(false);
    // The update in SetUp left pixels waiting to be sent to GL.
    ASSERT_TRUE(texture->needsUploading());
    const imaging::Bitmap nothing = drawn(plain);
    EXPECT_EQ(nothing.pixel(6, 2).a, 0);
    EXPECT_TRUE(texture->needsUploading()) << "the pixels wait for a drawing that shows them";

    DXTextureDrawing forced = plain;
    forced.overrideIsVisible = true;
    // Nearest sampling keeps each texel's exact colour, so the pixels can be compared for
    // equality.
    forced.linearInterpolation = false;
    const imaging::Bitmap shown = drawn(forced);
    EXPECT_EQ(shown.pixel(6, 2), (imaging::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(shown.pixel(0, 0), (imaging::Rgba8{255, 0, 0, 255}));
    EXPECT_FALSE(texture->needsUploading());
    // A second draw of unchanged pixels must leave this count as it is.
    const int uploads = texture->uploadCount();
    drawn(forced);
    EXPECT_EQ(texture->uploadCount(), uploads) << "unchanged pixels are not sent again";
}

TEST_F(DXGWorldTextureTest, ProcessorKeyMakesTheKeyColourTransparent) {
    texture->setChromaKeyColor(imaging::Color{0, 1, 0, 1});
    texture->setDoChromaKeying(true);
    // With keying on, the texture reports that its filter needs the ARGB pixel type.
    EXPECT_TRUE(texture->filterNeedsARGBPixelType());
    DXTextureDrawing copy;
    copy.overrideAlpha = true;
    copy.alpha = -1; // an opaque copy keeps the key's alpha in the target
    copy.linearInterpolation = false;
    const imaging::Bitmap keyed = drawn(copy);
    EXPECT_EQ(keyed.pixel(2, 2).a, 0) << "green keyed out";
    EXPECT_EQ(keyed.pixel(6, 2).a, 255) << "blue kept";
    // Turning keying off again brings the green columns back to full alpha.
    texture->setDoChromaKeying(false);
    EXPECT_EQ(drawn(copy).pixel(2, 2).a, 255);
}

} // namespace
