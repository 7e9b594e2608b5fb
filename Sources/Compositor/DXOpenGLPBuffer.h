#pragma once
// An off-screen render target for the compositor's composited live picture: a framebuffer
// object with a rectangle texture of the requested size (scaled down to what the hardware
// accepts), drawn into between lockFocus and unlockFocus in the requested size's coordinates,
// then drawn into a view as one texture. Its texture is shared by every context of the group;
// the framebuffer object belongs to the context that made it, where it must be used.
#include "Framebuffer.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class FWTOpenGLContext;

class DXOpenGLPBuffer {
public:
    // A buffer in the current context; null for a width or height of 0, or when the driver
    // refuses it.
    static std::unique_ptr<DXOpenGLPBuffer> create(int width, int height, QString* whyNot = nullptr);

    // The size fitted to the hardware: a side beyond the limit scales both sides down keeping
    // the aspect; then halved until `accepts` agrees or the width is 64 or less.
    static QSize fitToHardware(QSize requested, int maxSide, const std::function<bool(QSize)>& accepts);

    QSizeF requestedBufferSize() const { return m_requested; }
    QSizeF realBufferSize() const { return QSizeF(m_framebuffer.size()); }
    float textureScale() const { return float(realBufferSize().width() / m_requested.width()); }

    // Binds the buffer (cleared to transparent black when asked) with drawing coordinates over
    // the requested size; the context's projection is kept for unlockFocus().
    bool lockFocusWithClearBuffer(bool clear, FWTOpenGLContext& context);
    // Restores the previous framebuffer, viewport and projection.
    void unlockFocus(FWTOpenGLContext& context);
    // Draws the source rectangle (requested-size coordinates) into the destination: alpha −1
    // replaces what is there, any other alpha blends by the contents' alpha times it.
    void drawInRect(const QRectF& destination, const QRectF& source, float alpha, bool linearInterpolation,
                    FWTOpenGLContext& context);

    const platform::gl::Texture& texture() const { return m_framebuffer.texture(); }
    const platform::gl::Framebuffer& framebuffer() const { return m_framebuffer; }

private:
    DXOpenGLPBuffer(QSizeF requested, platform::gl::Framebuffer framebuffer);

    QSizeF m_requested;
    platform::gl::Framebuffer m_framebuffer;
    std::optional<platform::gl::Framebuffer::Binding> m_binding;
    QMatrix4x4 m_savedProjection;
};
