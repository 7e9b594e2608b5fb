/*
 * Holds a capture source's latest frame as an image recipe and draws it into GL through the
 * context's quad renderer. Setters may run on any thread and only store frames under locks.
 * processedVideoFrame filters the current frame once and caches the result until a new frame or
 * updateTexture clears the flag. drawTextureInRect picks the plain, processed or stored frame and
 * maps the top-down source rect onto the recipe's bottom-up plane.
 */
#include "DXCVTexture.h"

#include "FWTOpenGLContext.h"

#include <cmath>

DXCVTexture::DXCVTexture(const QString& name) : DXTexture(name) {}

DXCVTexture::~DXCVTexture() = default;

// A texture counts as ok only while it holds a frame; a null frame stored by setVideoFrame makes
// it not ok.
bool DXCVTexture::isTextureOk() const {
    std::lock_guard lock(m_videoFrameLock);
    return !m_videoFrame.isNull();
}

// The frame is moved to the origin outside the lock, so the lock covers only the compare and the
// stores.
void DXCVTexture::setVideoFrame(const imaging::Image& frame) {
    const imaging::Image atOrigin = frame.withOriginAtZero();
    std::lock_guard lock(m_videoFrameLock);
    // The same recipe arriving again keeps the cached processed frame and the sizes. A null frame
    // always passes, so clearing is never skipped.
    if (!frame.isNull() && atOrigin.isSameRecipe(m_videoFrame))
        return;
    m_videoFrame = atOrigin;
    m_isFrameProcessed = false;
    // One size is passed for all three sizes; a null frame gives an empty QSizeF rather than the
    // extent of an empty image.
    const imaging::Rect extent = atOrigin.extent();
    const QSizeF size = atOrigin.isNull() ? QSizeF() : QSizeF(extent.width(), extent.height());
    setSizes(size, size, size);
}

imaging::Image DXCVTexture::videoFrame() const {
    std::lock_guard lock(m_videoFrameLock);
    return m_videoFrame;
}

// Uses its own lock, so storing a plain frame never waits on a filter pass that holds the main
// frame's lock. Only sourceSize follows it.
void DXCVTexture::setPlainVideoFrame(const imaging::Image& frame) {
    const imaging::Image atOrigin = frame.withOriginAtZero();
    std::lock_guard lock(m_plainVideoFrameLock);
    m_plainVideoFrame = atOrigin;
    const imaging::Rect extent = atOrigin.extent();
    setSourceSize(atOrigin.isNull() ? QSizeF() : QSizeF(extent.width(), extent.height()));
}

imaging::Image DXCVTexture::plainVideoFrame() const {
    std::lock_guard lock(m_plainVideoFrameLock);
    return m_plainVideoFrame;
}

// Filtering runs outside the lock, so capture threads can store new frames while a slow filter
// runs.
imaging::Image DXCVTexture::processedVideoFrame() {
    imaging::Image current;
    {
        std::lock_guard lock(m_videoFrameLock);
        // A cached null result is not trusted: a null processed frame is computed again on the
        // next call.
        if (m_isFrameProcessed && !m_processedVideoFrame.isNull())
            return m_processedVideoFrame;
        current = m_videoFrame;
    }
    // A null current frame skips the filters and yields a null image.
    imaging::Image processed = current.isNull() ? imaging::Image() : applyFiltersToFrame(current);
    std::lock_guard lock(m_videoFrameLock);
    // A newer frame may have come meanwhile: it stays unprocessed for the next call.
    if (m_videoFrame.isSameRecipe(current)) {
        m_processedVideoFrame = processed;
        m_isFrameProcessed = true;
    }
    return processed;
}

// Subclasses override this to add their filters. Here the frame passes through unchanged, so
// processing only fills the cache.
imaging::Image DXCVTexture::applyFiltersToFrame(const imaging::Image& frame) { return frame; }

// Clearing the flag makes the next processedVideoFrame call filter again even if the recipe is
// unchanged.
void DXCVTexture::updateTexture() {
    {
        std::lock_guard lock(m_videoFrameLock);
        m_isFrameProcessed = false;
    }
    notifyTextureObserversOnMainThread();
}

// An unprocessed drawing prefers the plain frame and falls back to the processed one when no plain
// frame was set.
imaging::Image DXCVTexture::imageForDrawing(const DXTextureDrawing& drawing) {
    if (drawing.unprocessed) {
        const imaging::Image plain = plainVideoFrame();
        return plain.isNull() ? processedVideoFrame() : plain;
    }
    return drawing.useProcessedVideoFrame ? processedVideoFrame() : videoFrame();
}

void DXCVTexture::drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                                    FWTOpenGLContext& context) {
    if (!wouldDraw(drawing) || destination.isEmpty() || source.isEmpty())
        return;
    const imaging::Image image = imageForDrawing(drawing);
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (image.isNull() || !renderer)
        return;
    // The source counts rows from the top of the picture; the recipe's plane runs upwards.
    const imaging::Rect extent = image.extent();
    // Partial points are widened: left is floored while width and height are ceiled, so the
    // sampled rect never cuts off a fractional edge.
    const int left = int(std::floor(source.x()));
    const int width = int(std::ceil(source.width()));
    const int height = int(std::ceil(source.height()));
    // Flips y to the upward plane. For an extent 480 high and a source at y 40, 100 high, bottom
    // is 480 − 40 − 100 = 340.
    const int bottom = int(std::floor(extent.height() - source.y() - source.height()));
    const QRectF floored(std::floor(destination.x()), std::floor(destination.y()), std::floor(destination.width()),
                         std::floor(destination.height()));
    // A drawing's own alpha replaces the texture's alpha only when overrideAlpha is set; chroma
    // keying always follows the texture.
    platform::gl::QuadPaint paint =
        platform::gl::paintForKeyedAlpha(drawing.overrideAlpha ? drawing.alpha : alphaValue(), doChromaKeying());
    paint.linearFiltering = drawing.linearInterpolation;
    context.coreImageContext().drawImage(*renderer, image, imaging::IntRect{left, bottom, width, height}, floored,
                                         paint);
}
