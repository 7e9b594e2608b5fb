#pragma once
// The base of the compositor's interactive overlays (the tilt-shift handles, the remote
// camera's focus and exposure points). A subclass paints its overlay with QPainter into a
// transparent, premultiplied picture of the size the compositor draws the movie at; the
// picture is painted again only when that size changed or the overlay is dirty, and uploaded
// only then. The base also converts between mouse positions, movie pixels and normalised
// coordinates (pure functions of the movie size and margin).
#include "Texture.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

class QMouseEvent;
class QPainter;

class FWTQuartzCompositionTextureGenerator {
public:
    FWTQuartzCompositionTextureGenerator();
    virtual ~FWTQuartzCompositionTextureGenerator();

    virtual void setup() {}
    virtual void cleanup() {}

    // --- rendering ---
    // Paints the overlay for the movie rectangle r (backing pixels; its size is the picture's)
    // when the size changed or the overlay is dirty. False when nothing could be painted.
    bool updateTextureForMovieRect(const QRectF& r);
    // The last painted overlay (premultiplied), null before the first paint.
    const QImage& overlayImage() const { return m_image; }
    // The overlay as a texture of the current context (uploaded when the picture changed).
    const platform::gl::Texture* texture();
    int renderCount() const { return m_renders; }

    bool isTextureDirty() const { return m_textureDirty; }
    void setTextureDirty(bool dirty) { m_textureDirty = dirty; }
    QSizeF movieSize() const { return m_movieSize; }
    void setMovieSize(QSizeF size);
    QSizeF textureSize() const { return m_textureSize; }
    float viewScaleFactor() const { return m_viewScaleFactor; }
    void setViewScaleFactor(float factor);
    // The values the painting reads ("movieWidth", "movieHeight", "viewScaleFactor",
    // "pointWidth" and the subclass's own).
    const QVariantMap& inputs() const { return m_inputs; }
    void setInput(const QString& key, const QVariant& value);
    float pointWidth() const { return m_inputs.value(QStringLiteral("pointWidth")).toFloat(); }
    void setPointWidth(float width) { setInput(QStringLiteral("pointWidth"), width); }
    virtual float margin() const { return pointWidth() / 2; }

    // --- coordinates (movie pixels 0 … movieSize) ---
    // u = (round(W·(p.x − M.x)/M.w), round(H·(p.y − M.y)/M.h)); unclamped in *uncorrected,
    // clamped to [m, W − m] × [m, H − m] as the result.
    QPointF pointInMovieForMousePosition(QPointF position, const QRectF& movieRect,
                                         QPointF* uncorrected = nullptr) const;
    // (x/W, |y/H − 1|): normalised, y from the other edge.
    QPointF vectorForPoint(QPointF point) const;
    // (X·W, Y·H) clamped to the margins, then (round(x), round(H − y)).
    QPointF pointForVector(QPointF vector) const;
    QPointF pointOfInterestForPoint(QPointF point) const;
    QPointF pointForPointOfInterest(QPointF point) const;
    double destinationXCoordForMouseLoc(double x) const;
    double destinationYCoordForMouseLoc(double y) const;
    static double distanceBetweenPoint(QPointF a, QPointF b);
    QRectF hitRectForPoint(QPointF point) const;

    // --- mouse (true: the overlay must be drawn again) ---
    virtual bool mouseDownWithEvent(QMouseEvent*, QPointF /*position*/, const QRectF& /*bounds*/,
                                    const QRectF& /*movieRect*/) {
        return false;
    }
    virtual bool mouseDraggedWithEvent(QMouseEvent*, QPointF, const QRectF&, const QRectF&) { return false; }
    virtual void mouseUpWithEvent(QMouseEvent*) {}
    // True between a mouse down on one of the overlay's points and the mouse up.
    virtual bool isDraggingAPoint() const { return false; }

protected:
    // Paints the overlay into a transparent picture of the render size.
    virtual void paintOverlay(QPainter& painter, QSizeF renderSize) = 0;
    // The inputs changed: subclasses recompute what they publish.
    virtual void updateCompositionValues() {}

private:
    QImage m_image;
    platform::gl::Texture m_texture;
    bool m_uploadPending = false;
    bool m_textureDirty = true;
    QSizeF m_movieSize;
    QSizeF m_textureSize;
    float m_viewScaleFactor = 1.0f;
    QVariantMap m_inputs;
    int m_renders = 0;
};
