/*
 * Keeps the remote camera's two markers. Their pixel positions are held as four inputs, and their
 * 0…1 points of interest as separate members. Reports from the camera come in through updateWith…,
 * and mouse down, drag and up move a marker. Each change marks the texture dirty for the next
 * render. When the two points of interest coincide and focus is shown, the markers are split
 * sideways by half their widths so both stay visible. Flashes last FlashSeconds on the injected
 * clock and are ended in renderForMovieRect.
 */
#include "FWTOCPOverlayTextureGenerator.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace {

// Without images a marker is drawn this wide (movie pixels).
constexpr double DefaultMarkerWidth = 80.0;

double steadySeconds() {
    // A steady clock is used so that changes to the wall clock cannot lengthen or cut short a
    // flash.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double logicalWidth(const QImage& image) {
    // The logical width divides out the pixel ratio. For example, a 160-pixel image at ratio 2 is
    // 80 wide.
    return image.isNull() ? DefaultMarkerWidth : image.width() / image.devicePixelRatio();
}

} // namespace

FWTOCPOverlayTextureGenerator::FWTOCPOverlayTextureGenerator(QObject* parent)
    : platform::Object(parent), m_clock(steadySeconds) {
    setPointWidth(111.0f);
    setInput(QStringLiteral("focusPointX"), 0.0);
    setInput(QStringLiteral("focusPointY"), 0.0);
    setInput(QStringLiteral("exposurePointX"), 0.0);
    setInput(QStringLiteral("exposurePointY"), 0.0);
}

void FWTOCPOverlayTextureGenerator::setMarkerImages(const QImage& focusInactive, const QImage& focusActive,
                                                    const QImage& exposureInactive, const QImage& exposureActive) {
    m_focusInactive = focusInactive;
    m_focusActive = focusActive;
    m_exposureInactive = exposureInactive;
    m_exposureActive = exposureActive;
    setTextureDirty(true);
}

// Widths come from the active images only, and are used for both states.
double FWTOCPOverlayTextureGenerator::focusMarkerWidth() const { return logicalWidth(m_focusActive); }
double FWTOCPOverlayTextureGenerator::exposureMarkerWidth() const { return logicalWidth(m_exposureActive); }

void FWTOCPOverlayTextureGenerator::setFocusSupported(bool supported) {
    if (m_focusSupported == supported)
        return;
    m_focusSupported = supported;
    setTextureDirty(true);
    // Turning focus on may bring two coinciding markers into view, so they are split.
    readjustPointsOfInterestIfNecessary();
}

QPointF FWTOCPOverlayTextureGenerator::focusPoint() const {
    return QPointF(inputs().value(QStringLiteral("focusPointX")).toDouble(),
                   inputs().value(QStringLiteral("focusPointY")).toDouble());
}

void FWTOCPOverlayTextureGenerator::setFocusPoint(QPointF point) {
    if (point == focusPoint())
        return;
    // Both coordinates change under one key, so observers see a single focusPoint change.
    willChange(QStringLiteral("focusPoint"));
    setInput(QStringLiteral("focusPointX"), point.x());
    setInput(QStringLiteral("focusPointY"), point.y());
    didChange(QStringLiteral("focusPoint"));
}

QPointF FWTOCPOverlayTextureGenerator::exposurePoint() const {
    return QPointF(inputs().value(QStringLiteral("exposurePointX")).toDouble(),
                   inputs().value(QStringLiteral("exposurePointY")).toDouble());
}

void FWTOCPOverlayTextureGenerator::setExposurePoint(QPointF point) {
    if (point == exposurePoint())
        return;
    willChange(QStringLiteral("exposurePoint"));
    setInput(QStringLiteral("exposurePointX"), point.x());
    setInput(QStringLiteral("exposurePointY"), point.y());
    didChange(QStringLiteral("exposurePoint"));
}

std::optional<QPointF> FWTOCPOverlayTextureGenerator::checkedPointOfInterest(QPointF poi) {
    // Non-finite points are rejected, and the rest are clamped. For example, (1.3, −0.2) becomes
    // (1, 0).
    if (!std::isfinite(poi.x()) || !std::isfinite(poi.y()))
        return std::nullopt;
    return QPointF(std::clamp(poi.x(), 0.0, 1.0), std::clamp(poi.y(), 0.0, 1.0));
}

bool FWTOCPOverlayTextureGenerator::updateWithPointOfInterest(QPointF reported, bool focus) {
    const std::optional<QPointF> checked = checkedPointOfInterest(reported);
    if (!checked)
        return false;
    QPointF p = pointForPointOfInterest(*checked);
    QPointF poi = *checked;
    const QSizeF size = movieSize();
    // When the points of interest currently coincide, the reported marker is moved left by half
    // its width, and its point of interest is taken from the moved pixel. For example, a width of
    // 80 moves it 40 pixels left.
    if (m_focusPointOfInterest == m_exposurePointOfInterest && m_focusSupported && size.width() > 0
        && size.height() > 0) {
        p.rx() -= (focus ? focusMarkerWidth() : exposureMarkerWidth()) / 2.0;
        poi = pointOfInterestForPoint(p);
    }
    // A point of interest that has not changed gives false, and no redraw.
    if (poi == (focus ? m_focusPointOfInterest : m_exposurePointOfInterest))
        return false;
    if (focus) {
        setFocusPoint(p);
        setFocusPointOfInterest(poi);
    } else {
        setExposurePoint(p);
        setExposurePointOfInterest(poi);
    }
    setTextureDirty(true);
    return true;
}

bool FWTOCPOverlayTextureGenerator::updateWithFocusPointOfInterest(QPointF poi) {
    return updateWithPointOfInterest(poi, true);
}

bool FWTOCPOverlayTextureGenerator::updateWithExposurePointOfInterest(QPointF poi) {
    return updateWithPointOfInterest(poi, false);
}

bool FWTOCPOverlayTextureGenerator::readjustPointsOfInterestIfNecessary() {
    if (m_focusPointOfInterest != m_exposurePointOfInterest || !m_focusSupported)
        return false;
    const QPointF at = focusPoint();
    // Focus moves left by half its width and exposure right by half its width, both at focus's y.
    // For example, both at (500, 300) with widths 80 end at (460, 300) and (540, 300). The new
    // points of interest then differ, so this does not repeat.
    const QPointF focus(at.x() - focusMarkerWidth() / 2.0, at.y());
    const QPointF exposure(exposurePoint().x() + exposureMarkerWidth() / 2.0, at.y());
    setFocusPoint(focus);
    setExposurePoint(exposure);
    setFocusPointOfInterest(pointOfInterestForPoint(focus));
    setExposurePointOfInterest(pointOfInterestForPoint(exposure));
    setTextureDirty(true);
    return true;
}

void FWTOCPOverlayTextureGenerator::flashFocusImage() {
    // There is no flash for a hidden focus marker, or for a marker being dragged.
    if (!m_focusSupported || m_dragFocus)
        return;
    m_flashingFocus = true;
    m_flashFocusStart = now();
    setTextureDirty(true);
}

void FWTOCPOverlayTextureGenerator::flashExposureImage() {
    if (m_dragExposure)
        return;
    m_flashingExposure = true;
    m_flashExposureStart = now();
    setTextureDirty(true);
}

bool FWTOCPOverlayTextureGenerator::renderForMovieRect(const QRectF& r) {
    const double at = now();
    // A flash that has run out redraws the marker with its inactive image.
    if (m_flashingFocus && at - m_flashFocusStart > FlashSeconds) {
        m_flashingFocus = false;
        setTextureDirty(true);
    }
    if (m_flashingExposure && at - m_flashExposureStart > FlashSeconds) {
        m_flashingExposure = false;
        setTextureDirty(true);
    }
    return updateTextureForMovieRect(r);
}

bool FWTOCPOverlayTextureGenerator::mouseDownWithEvent(QMouseEvent*, QPointF position, const QRectF&,
                                                       const QRectF& movieRect) {
    // A press ends any flash. Focus wins where both hit areas contain the point.
    m_flashingFocus = false;
    m_flashingExposure = false;
    const QPointF p = pointInMovieForMousePosition(position, movieRect);
    if (m_focusSupported && hitRectForPoint(focusPoint()).contains(p)) {
        m_dragFocus = true;
        setTextureDirty(true);
    } else if (hitRectForPoint(exposurePoint()).contains(p)) {
        m_dragExposure = true;
        setTextureDirty(true);
    }
    // The result is true whenever a redraw is due, including a texture that was already dirty.
    return isTextureDirty();
}

bool FWTOCPOverlayTextureGenerator::mouseDraggedWithEvent(QMouseEvent*, QPointF position, const QRectF&,
                                                          const QRectF& movieRect) {
    const QPointF p = pointInMovieForMousePosition(position, movieRect);
    // The dragged marker's pixel and point of interest move together. This always reports a
    // redraw.
    if (m_focusSupported && m_dragFocus) {
        setFocusPoint(p);
        setFocusPointOfInterest(pointOfInterestForPoint(p));
    } else if (m_dragExposure) {
        setExposurePoint(p);
        setExposurePointOfInterest(pointOfInterestForPoint(p));
    }
    setTextureDirty(true);
    return true;
}

void FWTOCPOverlayTextureGenerator::mouseUpWithEvent(QMouseEvent*) {
    if (m_dragFocus || m_dragExposure)
        setTextureDirty(true);
    m_dragFocus = false;
    m_dragExposure = false;
}

void FWTOCPOverlayTextureGenerator::paintOverlay(QPainter& painter, QSizeF renderSize) {
    const QSizeF movie = movieSize();
    // These factors scale movie pixels to the render size on each axis.
    const double sx = renderSize.width() / movie.width();
    const double sy = renderSize.height() / movie.height();
    auto drawMarker = [&](QPointF at, const QImage& image, bool active, bool round) {
        const QPointF centre(at.x() * sx, at.y() * sy);
        if (!image.isNull()) {
            const QSizeF size(image.width() / image.devicePixelRatio() * sx,
                              image.height() / image.devicePixelRatio() * sy);
            painter.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
            return;
        }
        // The fallback shape is sized by the horizontal scale on both axes, so it stays square.
        // Its pen is at least 1.5 wide.
        const double half = DefaultMarkerWidth / 2.0 * sx;
        const QColor colour = active ? QColor(255, 210, 0) : QColor(255, 255, 255, 220);
        painter.setPen(QPen(colour, std::max(1.5, 2.0 * double(viewScaleFactor()))));
        painter.setBrush(Qt::NoBrush);
        const QRectF box(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
        if (round)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
        // The cross arms reach a third of the half width.
        painter.drawLine(QLineF(centre.x() - half / 3, centre.y(), centre.x() + half / 3, centre.y()));
        painter.drawLine(QLineF(centre.x(), centre.y() - half / 3, centre.x(), centre.y() + half / 3));
    };
    // Focus is drawn square and first, so the round exposure marker lies on top where they
    // overlap.
    if (m_focusSupported) {
        const bool active = m_dragFocus || m_flashingFocus;
        drawMarker(focusPoint(), active ? m_focusActive : m_focusInactive, active, false);
    }
    const bool active = m_dragExposure || m_flashingExposure;
    drawMarker(exposurePoint(), active ? m_exposureActive : m_exposureInactive, active, true);
}
