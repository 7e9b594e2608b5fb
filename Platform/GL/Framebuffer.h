#pragma once

#include "Error.h"
#include "GLHeaders.h"
#include "PixelLayout.h"
#include "ResourceCollector.h"
#include "Texture.h"

#include <QMatrix4x4>
#include <QRect>
#include <QSize>

namespace imaging {
class Bitmap;
}

namespace platform::gl {

// The projection for drawing into a framebuffer or texture of this size in picture
// coordinates: x to the right, y down the picture, (0, 0) at the top-left corner, so that
// whatever is drawn at y lands in texture row y (row 0 = top) and reads back top row first.
QMatrix4x4 pictureProjection(QSizeF size);
// The projection for a window's own framebuffer (whose row 0 is the bottom of the screen) with
// the same y-down picture coordinates over the given rectangle.
QMatrix4x4 windowProjection(const QRectF& area);

// An off-screen render target: a framebuffer object with one RGBA8 colour texture (a
// rectangle texture by default, drawable in texel coordinates by any context of the share
// group). It replaces pixel buffers: draw into it, then draw its texture or read it back.
//
// The framebuffer object itself belongs to the context that made it and must be bound there;
// its texture is shared.
class Framebuffer {
public:
    Framebuffer() = default;
    // A width×height target in the current context; null (with the reason) for a size of 0,
    // beyond the driver's limit, or an incomplete framebuffer.
    static Framebuffer create(QSize size, TextureTarget target = TextureTarget::Rectangle, Error* error = nullptr);
    // The same with a float colour texture (intermediate results kept beyond 8 bits).
    static Framebuffer create(QSize size, TextureFormat format, TextureTarget target = TextureTarget::Rectangle,
                              Error* error = nullptr);

    bool isNull() const { return !m_framebuffer; }
    GLuint id() const { return m_framebuffer.name(); }
    QSize size() const { return m_texture.size(); }
    const Texture& texture() const { return m_texture; }
    Texture& texture() { return m_texture; }

    // Whether what is drawn into it is premultiplied colour (default: straight, as the
    // blend functions of the texture drawing produce). Kept on the texture as well.
    bool contentsPremultiplied() const { return m_texture.isPremultiplied(); }
    void setContentsPremultiplied(bool premultiplied) { m_texture.setPremultiplied(premultiplied); }

    // Binds it for drawing and reading and sets the viewport to its size. Prefer Binding.
    void bind() const;
    // Fills it with one colour (straight components 0…1), e.g. transparent black.
    void clear(float red, float green, float blue, float alpha);

    // Reads the pixels of `area` (whole target by default; in picture coordinates, row 0 at the
    // top) into a new bitmap of the layout, top row first. The bytes are converted when the
    // layout's alpha convention differs from the contents'. Null, with the reason, on failure.
    imaging::Bitmap read(imaging::PixelLayout layout, QRect area = {}, Error* error = nullptr) const;
    // The same into an existing bitmap at its top-left corner (reusing its memory); the bitmap
    // must be at least as large as the area.
    bool readInto(imaging::Bitmap& bitmap, QRect area = {}, Error* error = nullptr) const;

    // Binds a framebuffer for the lifetime of the object and restores the previous framebuffer
    // binding and viewport afterwards.
    class Binding {
    public:
        explicit Binding(const Framebuffer& framebuffer);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        GLint m_previousDraw = 0;
        GLint m_previousRead = 0;
        GLint m_previousViewport[4] = {0, 0, 0, 0};
    };

private:
    Framebuffer(GLObject framebuffer, Texture texture);

    GLObject m_framebuffer;
    Texture m_texture;
};

} // namespace platform::gl
