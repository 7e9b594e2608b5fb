#pragma once

#include "Error.h"
#include "GLHeaders.h"
#include "PixelLayout.h"
#include "ResourceCollector.h"

#include <QRect>
#include <QSize>

#include <cstdint>

namespace imaging {
class Bitmap;
}

namespace platform::gl {

// Rectangle textures are addressed in texels (0…width, 0…height), the coordinates every
// drawing call of the system uses; 2D textures take coordinates normalised to 0…1.
enum class TextureTarget { Rectangle, TwoD };

GLenum glTarget(TextureTarget target);

// What a texel holds: 8-bit RGBA for pictures, floats for intermediate results and tables.
enum class TextureFormat { Rgba8, Rgba16F, Rgba32F, R32F, Rg32F };

// Components per texel of a format (4 for the RGBA formats).
int componentCount(TextureFormat format);

// An RGBA8 texture owned by this object. Row 0 of the texture (texel y 0…1) holds the top row
// of the picture, the order 32-bit buffers keep their rows in, so rows are uploaded and read
// back without flipping; drawing code maps texel y downwards.
//
// Uploads keep the buffer's bytes as they are and let sampling put the channels in order
// (texture swizzle): drivers such as Mesa's store RGBA8 in R,G,B,A byte order and would
// otherwise reorder every pixel of a B,G,R,A or A,R,G,B frame on the processor, about ten
// times slower than the copy itself. Textures that framebuffers draw into keep R,G,B,A order.
//
// The name belongs to the context current when the texture was made (and its share group);
// dropping the texture elsewhere defers the deletion (ResourceCollector).
class Texture {
public:
    Texture() = default;

    // width×height storage in the current context; its pixels are undefined until uploaded or
    // drawn. A size of 0 or beyond the context's limit for the target is refused.
    static Texture create(QSize size, TextureTarget target = TextureTarget::Rectangle, Error* error = nullptr);
    // The same with another texel format (nearest sampling for the float formats).
    static Texture create(QSize size, TextureFormat format, TextureTarget target = TextureTarget::Rectangle,
                          Error* error = nullptr);
    // Whether the driver would accept storage of this size (proxy texture test).
    static bool accepts(QSize size, TextureTarget target);

    bool isNull() const { return !m_name; }
    GLuint id() const { return m_name.name(); }
    TextureTarget target() const { return m_target; }
    GLenum glTarget() const { return gl::glTarget(m_target); }
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    TextureFormat format() const { return m_format; }

    // Whether the colour held is premultiplied by alpha (set by uploads; framebuffers set it
    // for what they render). Drawing code uses it to blend correctly.
    bool isPremultiplied() const { return m_premultiplied; }
    void setPremultiplied(bool premultiplied) { m_premultiplied = premultiplied; }

    void bind() const;
    // Linear or nearest sampling for both minification and magnification; edges clamp.
    void setLinearFiltering(bool linear) const;

    // Replaces rowCount texture rows from destinationRow on with the first `width` pixels of
    // rowCount rows of a 32-bit buffer (first row = top), in any byte order and alpha
    // convention; rowBytes may include padding. Only those rows are sent to the driver.
    bool uploadRows(const std::uint8_t* pixels, int rowBytes, imaging::PixelLayout layout, int width, int rowCount,
                    int destinationRow = 0, Error* error = nullptr);
    // The bitmap's first usedRows rows (all when negative) from the top of the texture. The
    // bitmap must not be wider than the texture, nor usedRows taller.
    bool upload(const imaging::Bitmap& bitmap, int usedRows = -1, Error* error = nullptr);
    // Replaces every texel of a float texture from tightly packed floats (componentCount()
    // per texel, rows from texel row 0 on).
    bool uploadFloats(const float* values, Error* error = nullptr);

    // The byte order the storage holds the channels in (a straight layout: RGBA, BGRA or
    // ARGB); sampling reorders them. Always RGBA for framebuffer textures.
    imaging::PixelLayout storageOrder() const { return m_storageOrder; }

private:
    friend class Framebuffer;
    Texture(GLObject name, TextureTarget target, QSize size, TextureFormat format);
    void setStorageOrder(imaging::PixelLayout order);

    GLObject m_name;
    TextureTarget m_target = TextureTarget::Rectangle;
    QSize m_size;
    TextureFormat m_format = TextureFormat::Rgba8;
    bool m_premultiplied = false;
    imaging::PixelLayout m_storageOrder = imaging::PixelLayout::RGBA;
    bool m_contentsDefined = false; // something was uploaded or drawn
    bool m_renderTarget = false;    // a framebuffer draws into it: storage stays RGBA
};

// The GL pixel format and type that read or write the bytes of a layout in memory order
// (e.g. ARGB: GL_BGRA with GL_UNSIGNED_INT_8_8_8_8 on little-endian machines).
struct PixelTransfer {
    GLenum format;
    GLenum type;
};
PixelTransfer pixelTransfer(imaging::PixelLayout layout);

} // namespace platform::gl
