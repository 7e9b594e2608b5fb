/*
 * Composites one view frame in a fixed layer order (clear, checkerboard, stored movie frame, live
 * preview, blinking indicator, cue video, framing and settings overlays) and returns the layers
 * actually drawn. Visibility decisions come from the FWTCompositorRules functions applied to the
 * state and layer inputs. The live picture is drawn directly, or, when background or foreground
 * media show, first composited with them in an offscreen buffer the size of the movie. That buffer
 * is kept between frames and recreated when the size changes. The indicator disc texture is
 * likewise cached by diameter.
 */
#include "FWTCompositorRenderer.h"

#include "DXCVTexture.h"
#include "DXTexture.h"
#include "FWTOpenGLContext.h"
#include "FWTQuartzCompositionTextureGenerator.h"

#include "Framebuffer.h"
#include "Quad.h"

#include <QImage>
#include <QPainter>
#include <QtDebug>

#include <cmath>

using namespace FWTCompositorRules;

FWTCompositorRenderer::FWTCompositorRenderer() = default;
FWTCompositorRenderer::~FWTCompositorRenderer() = default;

std::vector<FWTCompositorRenderer::Layer> FWTCompositorRenderer::draw(const QRectF& r, const FWTCompositorState& state,
                                                                      const FWTCompositorLayers& layers,
                                                                      FWTOpenGLContext& context) {
    std::vector<Layer> drawn;
    // 1. Transparent black, so the window shows through where nothing is drawn.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // 2. The checkerboard.
    const double grid = 9.0 * state.backingScale;
    // drawsRect() decides beforehand, so the checkerboard is recorded only when it actually draws.
    if (DXCheckerboardTexture::drawsRect(r, grid)) {
        m_checkerboard.drawRect(r, grid, context);
        drawn.push_back(Layer::Checkerboard);
    }
    // 3. Picking a key colour: the unfiltered camera picture alone, opaque.
    if (state.isSelectingChromaKeyColorMode) {
        // Alpha -1 with processed false draws the camera picture as an unfiltered opaque copy; all
        // later layers are skipped.
        if (drawPreview(r, -1.0f, false, state, layers, context))
            drawn.push_back(Layer::PickingPreview);
        glFlush();
        return drawn;
    }
    // 4. The stored frame.
    bool noFrame = false;
    if (isMovieVisible(state, layers) || isMovieVisibleByBlinking(state, layers)) {
        DXTextureDrawing drawing;
        // With overrideAlpha set, wouldDraw() passes whenever the texture is ok, whatever its
        // visibility flag. The opaque-copy setting chooses between -1 and full alpha.
        drawing.overrideAlpha = true;
        drawing.alpha = layers.movieOpaqueCopy ? -1.0f : 1.0f;
        drawing.linearInterpolation = state.isInterpolationLinear;
        if (layers.movieTexture->wouldDraw(drawing)) {
            layers.movieTexture->drawTextureInRect(r, QRectF(QPointF(0, 0), layers.movieSize), drawing, context);
            drawn.push_back(Layer::Movie);
        }
    } else {
        // With the movie hidden and movieFrameView 0, noFrame forces the preview below to draw
        // even when its own visibility rules say no.
        noFrame = state.movieFrameView == 0;
    }
    // 5. While the movie plays or frames are dragged only the frame shows.
    if (state.isPreviewHidden) {
        glFlush();
        return drawn;
    }
    // 6. The live picture, composited with the media when they show.
    if (isPreviewVisible(state, layers) || isPreviewVisibleByBlinking(state, layers) || noFrame) {
        const float alpha = previewBlendAlpha(state, layers);
        auto shows = [](DXTexture* t) { return t && t->isTextureVisible() && t->isTextureOk(); };
        // The buffered composite is used only with a movie and at least one media texture that is
        // visible and ok; otherwise the processed preview goes straight into r.
        if (layers.hasMovie && (shows(layers.backgroundTexture) || shows(layers.foregroundTexture))) {
            if (drawCompositedPreview(r, alpha, state, layers, context))
                drawn.push_back(Layer::CompositedPreview);
        } else if (drawPreview(r, alpha, true, state, layers, context)) {
            drawn.push_back(Layer::Preview);
        }
    }
    // 7. The blinking indicator.
    if (drawBlinkingIndicator(state, context))
        drawn.push_back(Layer::BlinkingIndicator);
    // 8. The cue video.
    if (state.isCueVideoTrackVisible && layers.cueVideoTexture && layers.hasMovie) {
        DXTextureDrawing drawing;
        drawing.overrideAlpha = true;
        drawing.alpha = layers.cueVideoAlpha;
        drawing.linearInterpolation = state.isInterpolationLinear;
        // overrideAlpha makes wouldDraw() ignore visibility, so this alpha check is what hides a
        // fully transparent cue video.
        if (layers.cueVideoTexture->wouldDraw(drawing) && drawing.alpha > 0) {
            layers.cueVideoTexture->drawTextureInRect(r, QRectF(QPointF(0, 0), layers.movieSize), drawing, context);
            drawn.push_back(Layer::CueVideo);
        }
    }
    // 9. The framing overlays.
    if (layers.hasMovie && state.overlays.anyEnabled()) {
        FWTFramingOverlays::draw(FWTFramingOverlays::boxes(r, state.overlays), context);
        drawn.push_back(Layer::FramingOverlays);
    }
    // 10, 11. The settings overlays.
    const float overlayAlpha = previewBlendAlpha(state, layers);
    if (state.drawTiltShiftSettingsOverlay
        && drawGenerator(layers.tiltShiftGenerator, r, overlayAlpha, state, layers, context))
        drawn.push_back(Layer::TiltShiftOverlay);
    if (state.drawRemoteCamSettingsOverlay
        && drawGenerator(layers.remoteCamGenerator, r, overlayAlpha, state, layers, context))
        drawn.push_back(Layer::RemoteCamOverlay);
    // 12.
    glFlush();
    return drawn;
}

bool FWTCompositorRenderer::drawPreview(const QRectF& r, float alpha, bool processed, const FWTCompositorState& state,
                                        const FWTCompositorLayers& layers, FWTOpenGLContext& context) {
    DXCVTexture* preview = layers.previewTexture;
    // Only a positive alpha or exactly -1 draws; zero and other negative values return false.
    if (!preview || !(alpha > 0.0f || alpha == -1.0f))
        return false;
    DXTextureDrawing drawing;
    drawing.overrideAlpha = true;
    drawing.alpha = alpha;
    drawing.linearInterpolation = state.isInterpolationLinear;
    drawing.useProcessedVideoFrame = processed;
    if (!preview->wouldDraw(drawing))
        return false;
    const QRectF source(QPointF(0, 0), preview->requestedSize());
    // Orientation 0 leaves r unchanged.
    preview->drawTextureInRect(DXTexture::rotateRect(r, 0), source, drawing, context);
    return true;
}

bool FWTCompositorRenderer::drawCompositedPreview(const QRectF& r, float alpha, const FWTCompositorState& state,
                                                  const FWTCompositorLayers& layers, FWTOpenGLContext& context) {
    const QSize movie(int(layers.movieSize.width()), int(layers.movieSize.height()));
    // A new movie size (a preset changed it) needs a new buffer: the old one would show the
    // live picture at the old size.
    if (m_previewPBuffer && m_previewPBuffer->requestedBufferSize() != QSizeF(movie))
        m_previewPBuffer.reset();
    if (!m_previewPBuffer) {
        QString why;
        m_previewPBuffer = DXOpenGLPBuffer::create(movie.width(), movie.height(), &why);
        if (!m_previewPBuffer) {
            qWarning("FWTCompositorRenderer: no buffer for the composited live picture: %s", qPrintable(why));
            return false;
        }
    }
    // If focus on the buffer cannot be taken, nothing is drawn and the layer is not recorded.
    if (!m_previewPBuffer->lockFocusWithClearBuffer(true, context))
        return false;
    const QRectF movieRect(QPointF(0, 0), layers.movieSize);
    DXTextureDrawing media;
    media.overrideAlpha = true;
    media.alpha = 1.0f;
    media.linearInterpolation = state.isInterpolationLinear;
    // The media are drawn at alpha 1 in movie coordinates; the caller's alpha is applied once,
    // when the finished buffer is drawn into r.
    if (layers.backgroundTexture)
        layers.backgroundTexture->drawTextureInRect(movieRect, movieRect, media, context);
    // The live picture in display coordinates (pixel aspect applied), over the same buffer.
    const QMatrix4x4 movieProjection = context.projection();
    // The preview is sized in movie view coordinates, so the projection is switched for it and
    // restored before the foreground, which uses movie coordinates again.
    context.setProjection(platform::gl::pictureProjection(layers.movieViewSize));
    drawPreview(QRectF(QPointF(0, 0), layers.movieViewSize), 1.0f, true, state, layers, context);
    context.setProjection(movieProjection);
    if (layers.foregroundTexture)
        layers.foregroundTexture->drawTextureInRect(movieRect, movieRect, media, context);
    m_previewPBuffer->unlockFocus(context);
    // Each edge is truncated to an integer: r.x 10.6 with width 100.8 gives x 10 and right edge
    // int(111.4) = 111, so the width is 101.
    const QRectF target(int(r.x()), int(r.y()), int(r.x() + r.width()) - int(r.x()),
                        int(r.y() + r.height()) - int(r.y()));
    m_previewPBuffer->drawInRect(target, movieRect, alpha, state.isInterpolationLinear, context);
    return true;
}

bool FWTCompositorRenderer::drawBlinkingIndicator(const FWTCompositorState& state, FWTOpenGLContext& context) {
    if (!state.isBlinkingRunning)
        return false;
    // The indicator shows only while blinking runs, and then only in the marked blink phase or
    // when mouseOperation is 5.
    if (!((state.markPreviewWhenBlinking && state.blinkingState) || state.mouseOperation == 5))
        return false;
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (!renderer)
        return false;
    // 15 points at the backing scale, at least 1 pixel: a scale of 2 gives 30.
    const int diameter = std::max(1, int(std::lround(15.0 * state.backingScale)));
    // The disc is painted and uploaded only when there is none or the diameter changed. A failed
    // upload returns before the diameter is recorded, so the next draw tries again.
    if (m_indicator.isNull() || m_indicatorDiameter != diameter) {
        QImage disc(diameter, diameter, QImage::Format_RGBA8888_Premultiplied);
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 0, 0, 0.8f));
        painter.drawEllipse(QRectF(0, 0, diameter, diameter));
        painter.end();
        m_indicator = platform::gl::Texture::create(disc.size());
        if (m_indicator.isNull()
            || !m_indicator.uploadRows(disc.constBits(), int(disc.bytesPerLine()),
                                       imaging::PixelLayout::RGBAPremultiplied, diameter, diameter))
            return false;
        m_indicatorDiameter = diameter;
    }
    // The indicator point is scaled to backing pixels and the disc is centred on it.
    const QPointF centre = state.blinkingIndicatorPoint * state.backingScale;
    const QRectF where(centre.x() - diameter / 2.0, centre.y() - diameter / 2.0, diameter, diameter);
    platform::gl::QuadPaint paint = platform::gl::paintForAlpha(1.0f);
    renderer->drawTexture(m_indicator, platform::gl::Quad::fromRect(where), QRectF(0, 0, diameter, diameter), paint);
    return true;
}

bool FWTCompositorRenderer::drawGenerator(FWTQuartzCompositionTextureGenerator* generator, const QRectF& r, float alpha,
                                          const FWTCompositorState& state, const FWTCompositorLayers& layers,
                                          FWTOpenGLContext& context) {
    if (!generator || !layers.hasMovie)
        return false;
    // The movie size and scale are set on every draw before the generator updates for r; if the
    // update fails, nothing is drawn.
    generator->setMovieSize(layers.movieViewSize);
    generator->setViewScaleFactor(float(state.backingScale));
    if (!generator->updateTextureForMovieRect(r))
        return false;
    const platform::gl::Texture* texture = generator->texture();
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    if (!texture || !renderer)
        return false;
    platform::gl::QuadPaint paint = platform::gl::paintForAlpha(alpha);
    // The texture is drawn at its own pixel size from r's top-left corner, not stretched to fill
    // r.
    renderer->drawTexture(*texture, platform::gl::Quad::fromRect(QRectF(r.topLeft(), QSizeF(texture->size()))),
                          QRectF(QPointF(0, 0), QSizeF(texture->size())), paint);
    return true;
}
