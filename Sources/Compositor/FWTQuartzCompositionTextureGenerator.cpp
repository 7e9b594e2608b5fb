/*
 * Keeps an interactive overlay's picture, its texture and its coordinate maps. Setters write their
 * values into m_inputs and mark the picture dirty. updateTextureForMovieRect() repaints through
 * the subclass's paintOverlay() only when the render size changed or the picture is dirty, and
 * flags an upload; texture() then uploads at most once per repaint. So each frame a caller updates
 * for the current movie rectangle before asking for the texture. The coordinate functions read
 * only the movie size and the margin.
 */
#include "FWTQuartzCompositionTextureGenerator.h"

#include "Bitmap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

FWTQuartzCompositionTextureGenerator::FWTQuartzCompositionTextureGenerator() {
    // Default point width; margin() is half of it, 8 pixels.
    m_inputs.insert(QStringLiteral("pointWidth"), 16.0f);
    // The inputs have no viewScaleFactor yet, so this call passes the early return and publishes 1
    // even though the field already holds 1.
    setViewScaleFactor(1.0f);
}

FWTQuartzCompositionTextureGenerator::~FWTQuartzCompositionTextureGenerator() = default;

void FWTQuartzCompositionTextureGenerator::setMovieSize(QSizeF size) {
    if (m_movieSize == size)
        return;
    m_movieSize = size;
    m_inputs.insert(QStringLiteral("movieWidth"), size.width());
    m_inputs.insert(QStringLiteral("movieHeight"), size.height());
    m_textureDirty = true;
}

void FWTQuartzCompositionTextureGenerator::setViewScaleFactor(float factor) {
    if (m_viewScaleFactor == factor && m_inputs.contains(QStringLiteral("viewScaleFactor")))
        return;
    m_viewScaleFactor = factor;
    m_inputs.insert(QStringLiteral("viewScaleFactor"), factor);
    updateCompositionValues();
    m_textureDirty = true;
}

void FWTQuartzCompositionTextureGenerator::setInput(const QString& key, const QVariant& value) {
    // An unchanged value leaves the picture clean, so repeating the same input causes no repaint.
    if (m_inputs.value(key) == value)
        return;
    m_inputs.insert(key, value);
    m_textureDirty = true;
}

bool FWTQuartzCompositionTextureGenerator::updateTextureForMovieRect(const QRectF& r) {
    if (!(m_movieSize.width() > 0 && m_movieSize.height() > 0))
        return false;
    // Fractions are dropped: a 640.7 × 360.2 rectangle paints a 640 × 360 picture.
    const QSize size(int(r.width()), int(r.height()));
    if (size.isEmpty())
        return false;
    if (!m_image.isNull() && QSizeF(size) == m_textureSize && !m_textureDirty)
        return true;
    m_textureSize = QSizeF(size);
    // Storage is remade only on a size change; otherwise the picture is cleared and repainted in
    // place.
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGBA8888_Premultiplied);
    m_image.fill(Qt::transparent);
    {
        // The painter is scoped so it has ended before the picture is flagged for upload.
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintOverlay(painter, QSizeF(size));
    }
    m_textureDirty = false;
    m_uploadPending = true;
    ++m_renders;
    return true;
}

const platform::gl::Texture* FWTQuartzCompositionTextureGenerator::texture() {
    if (m_image.isNull())
        return nullptr;
    // A fresh texture holds no pixels, so it forces an upload even if this picture went into an
    // earlier texture.
    if (m_texture.isNull() || m_texture.size() != m_image.size()) {
        m_texture = platform::gl::Texture::create(m_image.size());
        m_uploadPending = true;
    }
    if (m_texture.isNull())
        return nullptr;
    if (m_uploadPending) {
        // On failure m_uploadPending stays set, so the next call tries the upload again.
        if (!m_texture.uploadRows(m_image.constBits(), int(m_image.bytesPerLine()),
                                  imaging::PixelLayout::RGBAPremultiplied, m_image.width(), m_image.height()))
            return nullptr;
        m_uploadPending = false;
    }
    return &m_texture;
}

QPointF FWTQuartzCompositionTextureGenerator::pointInMovieForMousePosition(QPointF p, const QRectF& m,
                                                                           QPointF* uncorrected) const {
    const double W = m_movieSize.width();
    const double H = m_movieSize.height();
    // Example: a 1920 × 1080 movie drawn in (100, 50, 960, 540) with the mouse at (580, 320) gives
    // u = (round(1920·480/960), round(1080·270/540)) = (960, 540).
    const QPointF u(std::round(W * (p.x() - m.x()) / m.width()), std::round(H * (p.y() - m.y()) / m.height()));
    if (uncorrected)
        *uncorrected = u;
    const double margin = this->margin();
    // The upper bound is never below the margin, so std::clamp keeps lo ≤ hi; for a movie narrower
    // than two margins every result is the margin.
    return QPointF(std::clamp(u.x(), margin, std::max(margin, W - margin)),
                   std::clamp(u.y(), margin, std::max(margin, H - margin)));
}

QPointF FWTQuartzCompositionTextureGenerator::vectorForPoint(QPointF point) const {
    // For 1920 × 1080, point (480, 270) gives (0.25, 0.75); pointForVector() maps it back.
    return QPointF(point.x() / m_movieSize.width(), std::abs(point.y() / m_movieSize.height() - 1.0));
}

QPointF FWTQuartzCompositionTextureGenerator::pointForVector(QPointF vector) const {
    const double W = m_movieSize.width();
    const double H = m_movieSize.height();
    const double margin = this->margin();
    const double x = std::clamp(vector.x() * W, margin, std::max(margin, W - margin));
    const double y = std::clamp(vector.y() * H, margin, std::max(margin, H - margin));
    // Flips y back: (0.25, 0.75) gives x 480 and y 810, so (480, 1080 − 810) = (480, 270).
    // Clamping comes before the flip, so both edges keep the margin.
    return QPointF(std::round(x), std::round(H - y));
}

QPointF FWTQuartzCompositionTextureGenerator::pointOfInterestForPoint(QPointF point) const {
    // A plain scale to 0…1 with no flip, unlike vectorForPoint(); pointForPointOfInterest() undoes
    // it and clamps nothing.
    return QPointF(point.x() / m_movieSize.width(), point.y() / m_movieSize.height());
}

QPointF FWTQuartzCompositionTextureGenerator::pointForPointOfInterest(QPointF point) const {
    return QPointF(point.x() * m_movieSize.width(), point.y() * m_movieSize.height());
}

double FWTQuartzCompositionTextureGenerator::destinationXCoordForMouseLoc(double x) const {
    const double half = pointWidth() / 2;
    // Keeps x only when the whole point square fits. With width 1920 and point width 16, x 5 gives
    // 0 and x 1915 gives 1920. When both sides overflow, the left test wins and the result is 0.
    if (x - half >= 0 && m_movieSize.width() >= x + half)
        return x;
    return x - half < 0 ? 0 : m_movieSize.width();
}

double FWTQuartzCompositionTextureGenerator::destinationYCoordForMouseLoc(double y) const {
    const double half = pointWidth() / 2;
    if (y - half >= 0 && m_movieSize.height() >= y + half)
        return y;
    return y - half < 0 ? 0 : m_movieSize.height();
}

double FWTQuartzCompositionTextureGenerator::distanceBetweenPoint(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QRectF FWTQuartzCompositionTextureGenerator::hitRectForPoint(QPointF point) const {
    const double w = pointWidth();
    // A square of the point width centred on the point: (100, 100) with width 16 gives (92, 92,
    // 16, 16).
    return QRectF(point.x() - w / 2, point.y() - w / 2, w, w);
}
