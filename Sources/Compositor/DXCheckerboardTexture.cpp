/*
 * Fills a rectangle with a grey and white checkerboard whose squares are grid points wide, using a
 * 2 × 2 texture made once and repeated. drawsRect is the precondition drawRect checks itself,
 * after flooring the origin. The texture stays in m_pattern for later calls.
 */
#include "DXCheckerboardTexture.h"

#include "FWTOpenGLContext.h"

#include "Bitmap.h"
#include "Quad.h"

#include <cmath>

// A rectangle is drawn only with a positive grid and a size of at most 300 × 200 squares. For a
// grid of 8, that is 2400 × 1600 points.
bool DXCheckerboardTexture::drawsRect(const QRectF& rect, double grid) {
    return grid > 0 && rect.width() > 0 && rect.height() > 0 && rect.width() <= 300 * grid
           && rect.height() <= 200 * grid;
}

void DXCheckerboardTexture::drawRect(const QRectF& rect, double grid, FWTOpenGLContext& context) {
    // Only the origin is floored, which snaps the squares to whole points; the size keeps its
    // fractions.
    const QRectF area(std::floor(rect.x()), std::floor(rect.y()), rect.width(), rect.height());
    if (!drawsRect(area, grid))
        return;
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (!renderer)
        return;
    if (m_pattern.isNull()) {
        // Squares whose column and row add up to an even number are grey.
        const imaging::Rgba8 grey{204, 204, 204, 255};
        const imaging::Rgba8 white{255, 255, 255, 255};
        imaging::Bitmap pattern(2, 2, imaging::PixelLayout::RGBA);
        pattern.setPixel(0, 0, grey);
        pattern.setPixel(1, 0, white);
        pattern.setPixel(0, 1, white);
        pattern.setPixel(1, 1, grey);
        m_pattern = platform::gl::Texture::create(QSize(2, 2), platform::gl::TextureTarget::TwoD);
        // A failed create or upload leaves nothing drawn, and the next call tries again only if
        // m_pattern is still null.
        if (m_pattern.isNull() || !m_pattern.upload(pattern))
            return;
    }
    // Repeat wrapping makes texel coordinates beyond 2 tile the pattern.
    m_pattern.bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    platform::gl::QuadPaint paint; // an opaque copy
    paint.linearFiltering = false;
    // Texture coordinates count squares, one texel each. An 80-point-wide area with a grid of 8
    // spans 10 texels, which is five grey and white pairs.
    const QRectF cells(area.x() / grid, area.y() / grid, area.width() / grid, area.height() / grid);
    renderer->drawTexture(m_pattern, platform::gl::Quad::fromRect(area), cells, paint);
}
