/*
 * Fits one texture's picture into a view and draws it there. calculateTextureDrawingRect() applies
 * the pixel aspect ratio and centres the result on whole pixels, and pixelForPoint() inverts that
 * mapping for a point in the view. draw() clears the view, optionally lays the checkerboard under
 * that rectangle, and has the texture draw its whole picture into it.
 */
#include "DXTextureViewRenderer.h"

#include "FWTOpenGLContext.h"

#include <cmath>

QRectF DXTextureViewRenderer::calculateTextureDrawingRect(const DXTexture* texture, const QRectF& bounds,
                                                          bool unprocessed) {
    if (!texture)
        return {};
    const QSizeF s = unprocessed ? texture->sourceSize() : texture->requestedSize();
    // A ratio of zero or less is treated as square pixels.
    const double ratio = texture->texturePixelAspectRatio() > 0 ? texture->texturePixelAspectRatio() : 1.0;
    const QSizeF picture(std::floor(s.width() * ratio), s.height());
    const double left = std::ceil(bounds.left());
    const double top = std::ceil(bounds.top());
    // The bounds shrink inward to whole pixels: (0.5, 0.5, 400 × 300) becomes (1, 1, 399 × 299).
    const QRectF inner(left, top, std::floor(bounds.right()) - left, std::floor(bounds.bottom()) - top);
    if (picture.isEmpty() || inner.isEmpty())
        return {};
    // For example, 720 × 576 fitted into 399 × 299 gives scale min(0.554, 0.519) = 0.519. That
    // makes the picture 374 × 299, placed at x round(1 + 12.5) = 14 and y 1.
    const double scale = std::min(inner.width() / picture.width(), inner.height() / picture.height());
    const double w = std::round(picture.width() * scale);
    const double h = std::round(picture.height() * scale);
    return QRectF(std::round(inner.x() + (inner.width() - w) / 2), std::round(inner.y() + (inner.height() - h) / 2), w,
                  h);
}

std::optional<QPointF> DXTextureViewRenderer::pixelForPoint(const DXTexture* texture, const QRectF& bounds,
                                                            QPointF point) {
    const QRectF d = calculateTextureDrawingRect(texture, bounds, false);
    if (d.isEmpty() || !d.contains(point))
        return std::nullopt;
    // Mapping back uses the requested size, not the aspect-corrected width, so the result is in
    // stored pixels; fractions are truncated toward zero.
    const QSizeF s = texture->requestedSize();
    const double fx = (point.x() - d.x()) / d.width();
    const double fy = (point.y() - d.y()) / d.height();
    return QPointF(int(s.width() * fx), int(s.height() * fy));
}

void DXTextureViewRenderer::draw(DXTexture* texture, const QRectF& bounds, double backingScale,
                                 const DXTextureViewOptions& options, FWTOpenGLContext& context) {
    glClearColor(0, 0, 0, 1);
    // The clear comes before the texture check, so a view without a texture still shows black.
    glClear(GL_COLOR_BUFFER_BIT);
    if (!texture)
        return;
    const bool unprocessed = options.drawUnprocessedTextureIfAvailable;
    const QSizeF size = unprocessed ? texture->sourceSize() : texture->requestedSize();
    const QRectF d = calculateTextureDrawingRect(texture, bounds, unprocessed);
    if (d.isEmpty())
        return;
    if (options.showCheckerboard)
        m_checkerboard.drawRect(d, 9.0 * backingScale, context);
    DXTextureDrawing drawing;
    drawing.overrideAlpha = options.showOpaqueTexture;
    // -1 selects an opaque copy, ignoring the texture's own alpha.
    drawing.alpha = -1.0f;
    drawing.overrideIsVisible = options.overrideTextureVisibility;
    drawing.linearInterpolation = true;
    drawing.unprocessed = unprocessed;
    drawing.useProcessedVideoFrame = options.useProcessedVideoFrame;
    texture->drawTextureInRect(d, QRectF(QPointF(0, 0), size), drawing, context);
}
