/*
 * Helpers for the compositor's GL tests: solid pictures, a texture layer that draws a bitmap
 * without filtering, and checks that compare drawn bytes with an expected blend.
 */
#pragma once
// Pictures and a picture texture for the compositor's GL tests.
#include "DXCVTexture.h"
#include "FWTOpenGLContext.h"

#include "Bitmap.h"
#include "BlendMode.h"
#include "Framebuffer.h"
#include "Image.h"
#include "Quad.h"
#include "Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace compositortest {

inline imaging::Bitmap solid(int width, int height, imaging::Rgba8 colour) {
    imaging::Bitmap b(width, height, imaging::PixelLayout::BGRA);
    b.fill(colour);
    return b;
}

inline imaging::Image solidImage(int width, int height, imaging::Rgba8 colour) {
    return imaging::Image::fromBitmap(solid(width, height, colour));
}

// A picture held in memory and drawn as the movie textures draw theirs (its own alpha times
// the drawing alpha; −1 an opaque copy): the media and cue-video layers of a scene.
class PictureTexture : public DXTexture {
public:
    PictureTexture(const QString& name, imaging::Bitmap picture) : DXTexture(name), m_picture(std::move(picture)) {
        const QSizeF size(m_picture.width(), m_picture.height());
        setSizes(size, size, size);
    }
    bool isTextureOk() const override { return true; }
    void drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                           FWTOpenGLContext& context) override {
        if (!wouldDraw(drawing) || !context.quadRenderer())
            return;
        // Uploaded on first draw, so the texture belongs to the context that is current then.
        if (m_texture.isNull()) {
            m_texture = platform::gl::Texture::create(QSize(m_picture.width(), m_picture.height()));
            m_texture.upload(m_picture);
        }
        platform::gl::QuadPaint paint =
            platform::gl::paintForAlpha(drawing.overrideAlpha ? drawing.alpha : alphaValue());
        // Nearest sampling makes each drawn pixel a copy of one source pixel, so tests can expect
        // exact colours.
        paint.linearFiltering = false;
        context.quadRenderer()->drawTexture(m_texture, platform::gl::Quad::fromRect(destination), source, paint);
    }

private:
    imaging::Bitmap m_picture;
    platform::gl::Texture m_texture;
};

struct Unit {
    double r, g, b;
};
// Channels scaled to 0…1; alpha is dropped, as the checks compare colour only.
inline Unit unit(imaging::Rgba8 p) { return {p.r / 255.0, p.g / 255.0, p.b / 255.0}; }
// Linear blend of over on under at weight a: black under white at a = 0.5 gives 0.5 in each
// channel.
inline Unit mix(Unit under, Unit over, double a) {
    return {under.r * (1 - a) + over.r * a, under.g * (1 - a) + over.g * a, under.b * (1 - a) + over.b * a};
}
// Passes when red, green and blue are each within tolerance of the expected value rounded to a
// byte. For example 0.5 becomes 128, so 126 to 130 pass at the default tolerance of 2. A failure
// prints both triples.
inline ::testing::AssertionResult near(imaging::Rgba8 actual, Unit expected, int tolerance = 2) {
    auto byte = [](double v) { return int(std::lround(v * 255.0)); };
    const int e[3] = {byte(expected.r), byte(expected.g), byte(expected.b)};
    const int a[3] = {actual.r, actual.g, actual.b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - e[i]) > tolerance) {
            std::ostringstream out;
            out << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") vs expected (" << e[0] << ", " << e[1] << ", "
                << e[2] << ")";
            return ::testing::AssertionFailure() << out.str();
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace compositortest
