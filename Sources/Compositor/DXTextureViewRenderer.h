#pragma once
// What a texture view draws: one texture fitted into the view with its pixel aspect ratio and
// centred, on black, optionally over the transparency checkerboard. Also the mapping of a
// click to the picture's pixel (the colour picker's).
#include "DXCheckerboardTexture.h"
#include "DXTexture.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class FWTOpenGLContext;

struct DXTextureViewOptions {
    bool showOpaqueTexture = false;
    bool overrideTextureVisibility = false;
    bool showCheckerboard = false;
    bool drawUnprocessedTextureIfAvailable = false;
    bool useProcessedVideoFrame = true;
};

class DXTextureViewRenderer {
public:
    // Where the texture is drawn in a view of `bounds` (backing pixels): the picture size
    // (width × pixel aspect ratio, floored) fitted into the bounds aligned inward to whole
    // pixels, centred, with whole-pixel values. Empty without a texture.
    static QRectF calculateTextureDrawingRect(const DXTexture* texture, const QRectF& bounds, bool unprocessed);
    // The pixel of the picture (rows from the top) under a point of the view (backing
    // pixels); none outside the drawing rectangle.
    static std::optional<QPointF> pixelForPoint(const DXTexture* texture, const QRectF& bounds, QPointF point);

    // Clears to opaque black and draws the texture (and the checkerboard) into the bounds.
    void draw(DXTexture* texture, const QRectF& bounds, double backingScale, const DXTextureViewOptions& options,
              FWTOpenGLContext& context);

private:
    DXCheckerboardTexture m_checkerboard;
};
