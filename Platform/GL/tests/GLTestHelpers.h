#pragma once

#include "Bitmap.h"
#include "PixelLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>

// Small fixtures shared by the GL tests.
namespace platform::gl::testing {

// A bitmap of random pixels with the given row padding. In premultiplied layouts every colour
// component is at most its alpha, as premultiplied colour must be.
inline imaging::Bitmap randomBitmap(int width, int height, imaging::PixelLayout layout, unsigned seed,
                                    int rowPadding = 0) {
    imaging::Bitmap bitmap(width, height, layout, imaging::Bitmap::Contents::Cleared, width * 4 + rowPadding);
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    const bool premultiplied = imaging::isPremultiplied(layout);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            imaging::Rgba8 p{std::uint8_t(byte(engine)), std::uint8_t(byte(engine)), std::uint8_t(byte(engine)),
                             std::uint8_t(byte(engine))};
            if (premultiplied) {
                p.r = std::uint8_t(p.r * p.a / 255);
                p.g = std::uint8_t(p.g * p.a / 255);
                p.b = std::uint8_t(p.b * p.a / 255);
            }
            bitmap.setPixel(x, y, p);
        }
    }
    return bitmap;
}

inline imaging::Bitmap solidBitmap(int width, int height, imaging::PixelLayout layout, imaging::Rgba8 colour) {
    imaging::Bitmap bitmap(width, height, layout);
    bitmap.fill(colour);
    return bitmap;
}

inline std::string describe(imaging::Rgba8 p) {
    std::ostringstream out;
    out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    return out.str();
}

// Every pixel of actual within tolerance of expected, channel by channel.
inline ::testing::AssertionResult pixelsNear(const imaging::Bitmap& actual, const imaging::Bitmap& expected,
                                             int tolerance) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "×" << actual.height() << " vs "
                                             << expected.width() << "×" << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const imaging::Rgba8 a = actual.pixel(x, y);
            const imaging::Rgba8 e = expected.pixel(x, y);
            if (std::abs(a.r - e.r) > tolerance || std::abs(a.g - e.g) > tolerance || std::abs(a.b - e.b) > tolerance
                || std::abs(a.a - e.a) > tolerance) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(a)
                                                     << ", expected " << describe(e) << " ±" << tolerance;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace platform::gl::testing

#include "Framebuffer.h"
#include "QuadRenderer.h"
#include "Texture.h"

namespace platform::gl::testing {

// Draws the whole texture as an opaque copy, sampled at texel centres, into a framebuffer of
// its size in the current context and reads it back in the layout: what any view would show.
inline imaging::Bitmap drawAndRead(const Texture& texture, imaging::PixelLayout layout) {
    QuadRenderer renderer;
    if (!renderer.initialize()) {
        return {};
    }
    Framebuffer target = Framebuffer::create(texture.size());
    {
        Framebuffer::Binding binding(target);
        renderer.setProjection(pictureProjection(QSizeF(texture.size())));
        QuadPaint paint;
        paint.linearFiltering = false;
        const QRectF all(QPointF(0, 0), QSizeF(texture.size()));
        renderer.drawTexture(texture, Quad::fromRect(all), all, paint);
    }
    return target.read(layout);
}

} // namespace platform::gl::testing
