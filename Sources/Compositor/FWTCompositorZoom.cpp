/*
 * Pure zoom and scroll geometry for the compositor: each function takes rectangles, sizes or zoom
 * values and returns a new one, keeping no state. The controller converts between zoom factors and
 * device-pixel steps with these, and the view uses them for placement and scrolling.
 */
#include "FWTCompositorZoom.h"

#include <algorithm>
#include <cmath>

namespace FWTCompositorZoom {

QRectF zoomedMovieViewRect(const QRectF& movieViewRect, double zoomFactor) {
    if (movieViewRect.isEmpty())
        return {};
    return QRectF(movieViewRect.topLeft(), movieViewRect.size() * zoomFactor);
}

// Centres each axis only when the view is larger, otherwise pins it to 0: bounds 800 wide with a
// zoomed width of 600 gives x = 100, and a zoomed width of 1000 gives x = 0.
QRectF calculateMovieDrawingRect(const QRectF& z, const QSizeF& bounds) {
    return QRectF(std::max(0.0, (bounds.width() - z.width()) * 0.5),
                  std::max(0.0, (bounds.height() - z.height()) * 0.5), z.width(), z.height());
}

double autoZoomFactorForRect(const QSizeF& rect, const QSizeF& movieViewSize) {
    if (!(movieViewSize.width() > 0 && movieViewSize.height() > 0))
        return 1.0;
    return std::min(rect.width() / movieViewSize.width(), rect.height() / movieViewSize.height());
}

// The union starts at the origin, so a negative left or top widens the frame by its floor. For
// example, z = (0, 0, 1000.4 × 500) with a visible size of 800 × 600 gives 1001 × 600.
QSizeF calculateFrameSize(const QRectF& z, const QSizeF& visibleSize) {
    const QRectF all = z.united(QRectF(QPointF(0, 0), visibleSize));
    return QSizeF(std::ceil(all.right()) - std::floor(std::min(0.0, all.left())),
                  std::ceil(all.bottom()) - std::floor(std::min(0.0, all.top())));
}

// The visible centre is scaled by the new/old frame ratio, and a zero old side keeps a scale of 1.
// For example, visible (0, 0, 400 × 300) with an old frame of 800 × 600 and a new one of 1600 ×
// 1200 moves the centre from (200, 150) to (400, 300), so the rectangle starts at (200, 150).
QRectF scrollForOldFrame(const QRectF& visible, const QSizeF& oldFrame, const QSizeF& newFrame) {
    const QPointF c(visible.x() + visible.width() * 0.5, visible.y() + visible.height() * 0.5);
    const double sx = oldFrame.width() > 0 ? newFrame.width() / oldFrame.width() : 1.0;
    const double sy = oldFrame.height() > 0 ? newFrame.height() / oldFrame.height() : 1.0;
    const QPointF centre(c.x() * sx, c.y() * sy);
    QRectF moved(centre.x() - visible.width() * 0.5, centre.y() - visible.height() * 0.5, visible.width(),
                 visible.height());
    // Scrolled into view: the visible rectangle stays inside the new frame.
    moved.moveLeft(std::clamp(moved.left(), 0.0, std::max(0.0, newFrame.width() - moved.width())));
    moved.moveTop(std::clamp(moved.top(), 0.0, std::max(0.0, newFrame.height() - moved.height())));
    return moved;
}

// The comparison is strict, so a zoom already on a step moves to the next one. 1.0 gives 1.5.
double nextZoomStep(double z) {
    for (double step : kZoomSteps) {
        if (step > z)
            return step;
    }
    return 20.0;
}

double previousZoomStep(double z) {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < z)
            return *it;
    }
    return 0.10;
}

// Tag 1150 gives 150 / 100 = 1.5.
double zoomForMenuTag(int tag) { return (tag % 1000) / 100.0; }

// A factor of 0.5 at backing scale 2 gives 100.
int zoomIntValue(double zoomFactor, double backingScale) { return int(std::lround(zoomFactor * 100.0 * backingScale)); }

} // namespace FWTCompositorZoom
