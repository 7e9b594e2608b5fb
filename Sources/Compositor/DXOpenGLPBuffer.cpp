/*
 * Holds one off-screen framebuffer that stands for a requested picture size, with a texture whose
 * real size may be smaller. The size is fitted first and only then created, and the contents are
 * marked premultiplied. To draw into it, call lockFocusWithClearBuffer(), draw in requested-size
 * coordinates, then call unlockFocus(). A second lock before the unlock is refused. drawInRect()
 * then samples the texture back, scaling the requested coordinates by the real-to-requested width
 * ratio.
 */
#include "DXOpenGLPBuffer.h"

#include "FWTOpenGLContext.h"

#include "ContextInfo.h"
#include "Quad.h"

DXOpenGLPBuffer::DXOpenGLPBuffer(QSizeF requested, platform::gl::Framebuffer framebuffer)
    : m_requested(requested), m_framebuffer(std::move(framebuffer)) {}

// A maxSide of 0 or less means no limit on the side length.
QSize DXOpenGLPBuffer::fitToHardware(QSize requested, int maxSide, const std::function<bool(QSize)>& accepts) {
    const int w0 = requested.width();
    const int h0 = requested.height();
    int w = w0;
    int h = h0;
    // Example: 5000×2000 with a limit of 4096 gives f ≈ 1.22 and a size of 4096×1638.
    if (maxSide > 0 && w > maxSide) {
        const double f = double(w) / maxSide;
        w = int(w / f);
        h = int(h / f);
    }
    if (maxSide > 0 && h > maxSide) {
        // This branch starts again from the original size, so its result replaces the first
        // branch's. Example: 1000×6000 with a limit of 4096 gives 682×4096.
        const double f = double(h0) / maxSide;
        w = int(w0 / f);
        h = int(h0 / f);
    }
    // Sizes are halved while `accepts` refuses them, as 2048×819, then 1024×409. Once the width is
    // 64 or less, that size is returned without asking.
    while (w > 64) {
        if (accepts(QSize(w, h)))
            return QSize(w, h);
        w >>= 1;
        h >>= 1;
    }
    return QSize(w, h);
}

std::unique_ptr<DXOpenGLPBuffer> DXOpenGLPBuffer::create(int width, int height, QString* whyNot) {
    if (width <= 0 || height <= 0) {
        if (whyNot)
            *whyNot = QStringLiteral("an off-screen buffer needs a width and a height");
        return nullptr;
    }
    const QSize real = fitToHardware(QSize(width, height), platform::gl::maxRectangleTextureSize(), [](QSize size) {
        return platform::gl::Texture::accepts(size, platform::gl::TextureTarget::Rectangle);
    });
    // Halving can reach a height of 0 for very wide requests, and that empty size ends here.
    if (real.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("the driver accepts no buffer of that size");
        return nullptr;
    }
    platform::Error error;
    platform::gl::Framebuffer framebuffer =
        platform::gl::Framebuffer::create(real, platform::gl::TextureTarget::Rectangle, &error);
    if (framebuffer.isNull()) {
        if (whyNot)
            *whyNot = error.localizedDescription();
        return nullptr;
    }
    // Layers blended over transparent black leave colour weighted by alpha.
    framebuffer.setContentsPremultiplied(true);
    // The requested size is kept, not the fitted one, so callers keep drawing in their own
    // coordinates and textureScale() makes up the difference.
    return std::unique_ptr<DXOpenGLPBuffer>(new DXOpenGLPBuffer(QSizeF(width, height), std::move(framebuffer)));
}

bool DXOpenGLPBuffer::lockFocusWithClearBuffer(bool clear, FWTOpenGLContext& context) {
    // A buffer already bound refuses a second lock and changes nothing.
    if (m_binding)
        return false;
    m_binding.emplace(m_framebuffer);
    if (clear)
        m_framebuffer.clear(0, 0, 0, 0);
    // Saved before the projection is replaced, so unlockFocus() can put it back.
    m_savedProjection = context.projection();
    context.setProjection(platform::gl::pictureProjection(m_requested));
    return true;
}

void DXOpenGLPBuffer::unlockFocus(FWTOpenGLContext& context) {
    if (!m_binding)
        return;
    // Flushed before unbinding, so the drawing is sent to the driver before the shared texture is
    // read in another context.
    glFlush();
    m_binding.reset();
    context.setProjection(m_savedProjection);
}

void DXOpenGLPBuffer::drawInRect(const QRectF& destination, const QRectF& source, float alpha, bool linearInterpolation,
                                 FWTOpenGLContext& context) {
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (!renderer)
        return;
    const float scale = textureScale();
    // Same mapping as the texture: with a real width 0.5 of the requested width, requested units
    // become half as many texels.
    const QRectF texels(source.x() * scale, source.y() * scale, source.width() * scale, source.height() * scale);
    platform::gl::QuadPaint paint = platform::gl::paintForAlpha(alpha);
    paint.linearFiltering = linearInterpolation;
    renderer->drawTexture(texture(), platform::gl::Quad::fromRect(destination), texels, paint);
}
