/*
 * Computes and paints the tilt-shift handles in movie pixels and turns mouse drags into the
 * published focus vectors and blur distance. The four points are stored as generator inputs.
 * Placing a focus point re-places both blur handles and republishes that point's vector. A
 * blur-handle drag turns the mouse's distance from the focus line into blurDistance, then
 * re-places the handles. Mouse down claims at most one point, drags move it, mouse up releases
 * all, and paintOverlay scales everything to the render size.
 */
#include "FWTTiltShiftOverlayTextureGenerator.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

QString key(int n, char axis) { return QStringLiteral("p%1%2").arg(n).arg(QLatin1Char(axis)); }

QPointF rounded(QPointF p) { return QPointF(std::round(p.x()), std::round(p.y())); }

// False for NaN or infinity, and for any value outside [0, 1] on either axis.
bool isUnitVector(QPointF v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && v.x() >= 0 && v.x() <= 1 && v.y() >= 0 && v.y() <= 1;
}

} // namespace

FWTTiltShiftOverlayTextureGenerator::FWTTiltShiftOverlayTextureGenerator(QObject* parent) : platform::Object(parent) {
    setPointWidth(16.0f);
    for (int n = 1; n <= 4; ++n)
        setPoint(n, QPointF(0, 0));
}

QPointF FWTTiltShiftOverlayTextureGenerator::point(int n) const {
    return QPointF(inputs().value(key(n, 'x')).toDouble(), inputs().value(key(n, 'y')).toDouble());
}

void FWTTiltShiftOverlayTextureGenerator::setPoint(int n, QPointF p) {
    setInput(key(n, 'x'), p.x());
    setInput(key(n, 'y'), p.y());
}

double FWTTiltShiftOverlayTextureGenerator::maxHeightValueForBlurHandles() const {
    return movieSize().height() * 3.5 / 5.0;
}

double FWTTiltShiftOverlayTextureGenerator::heightValueForBlurHandles() const {
    const double maxH = maxHeightValueForBlurHandles();
    // Maps blurDistance 0.5 to the minimum 30 and 3.5 to maxH; for a 1080-pixel-high movie maxH is
    // 756, so blurDistance 1 gives (726/3)·0.5 + 30 = 151.
    return (maxH - MinimumHandleHeight) / 3.0 * (m_blurDistance - 0.5) + MinimumHandleHeight;
}

QPointF FWTTiltShiftOverlayTextureGenerator::desiredPointForBlurHandleOne() const {
    const QPointF half = (pointTwo() - pointOne()) / 2.0;
    const QPointF centre = pointOne() + half;
    const double length = std::hypot(half.x(), half.y());
    if (!(length > 0))
        return rounded(centre); // coinciding focus points have no direction
    // Handle one sits at the band height along the perpendicular (−n.y, n.x) from the midpoint;
    // with focus points (0, 0) and (200, 0) and height 151 it lands at (100, 151).
    const QPointF n = half / length;
    return rounded(centre + heightValueForBlurHandles() * QPointF(-n.y(), n.x()));
}

QPointF FWTTiltShiftOverlayTextureGenerator::desiredPointForBlurHandleTwo() const {
    const QPointF half = (pointTwo() - pointOne()) / 2.0;
    const QPointF centre = pointOne() + half;
    const double length = std::hypot(half.x(), half.y());
    if (!(length > 0))
        return rounded(centre);
    // Takes the opposite perpendicular, mirroring handle one through the midpoint, so the same
    // example gives (100, −151).
    const QPointF n = half / length;
    return rounded(centre + heightValueForBlurHandles() * QPointF(n.y(), -n.x()));
}

void FWTTiltShiftOverlayTextureGenerator::calculateBlurHandlePositions() {
    setPointThree(desiredPointForBlurHandleOne());
    setPointFour(desiredPointForBlurHandleTwo());
}

void FWTTiltShiftOverlayTextureGenerator::calculateBlurHandleHeightForMousePosition(QPointF q) {
    const QPointF p1 = pointOne();
    const QPointF p2 = pointTwo();
    double d = 0;
    // A vertical focus line has no slope, so the distance is the horizontal offset; otherwise the
    // point-to-line distance through slope k is used, and only its size matters below.
    if (p2.x() == p1.x()) {
        d = q.x() - p1.x();
    } else {
        const double k = (p2.y() - p1.y()) / (p2.x() - p1.x());
        d = (k * q.x() - q.y() + p1.y() - k * p1.x()) / std::sqrt(k * k + 1);
    }
    const double maxH = maxHeightValueForBlurHandles();
    // std::max keeps the upper bound from dropping below 30 on a small movie, because std::clamp
    // needs its lower bound not above its upper one.
    const double h = std::clamp(std::abs(d), MinimumHandleHeight, std::max(MinimumHandleHeight, maxH));
    const double range = maxH - MinimumHandleHeight;
    // Inverse of heightValueForBlurHandles, rounded through float: with maxH 756 a distance of 151
    // gives 3/726·121 + 0.5 = 1.0; a zero range pins the result at 0.5.
    setBlurDistance(range > 0 ? double(float(3.0 / range * (h - MinimumHandleHeight) + 0.5)) : 0.5);
}

bool FWTTiltShiftOverlayTextureGenerator::isValidAnchorPoint(QPointF p, const QRectF& rect, double m) {
    // Edges are inclusive: the point passes when a margin of m on every side still fits inside the
    // rectangle.
    return p.x() - m >= rect.x() && p.x() + m <= rect.x() + rect.width() && p.y() - m >= rect.y()
           && p.y() + m <= rect.y() + rect.height();
}

QPointF FWTTiltShiftOverlayTextureGenerator::modifiedDestinationPointForPoint(QPointF p, QPointF q, QPointF l,
                                                                              const QRectF& rect) const {
    // p is where the mouse would put the dragged point, q is the other focus point and l is the
    // mouse; a zero distance gives no direction, so the sentinel leaves the point where it is.
    const double d = distanceBetweenPoint(p, q);
    if (d == 0)
        return QPointF(FLT_MAX, FLT_MAX);
    if (d >= MinimumFocusDistance)
        return rounded(p);
    // Too close: first try the spot 100 pixels from q towards the mouse, kept half a point width
    // inside the movie; in a 1920×1080 movie with q at (500, 300) and the mouse at (550, 300),
    // that spot is (600, 300).
    const double m = pointWidth() / 2.0;
    const double r = MinimumFocusDistance;
    const QPointF toMouse = l - q;
    const double mouseDistance = std::hypot(toMouse.x(), toMouse.y());
    if (mouseDistance > 0) {
        const QPointF t = q + toMouse * r / mouseDistance;
        if (isValidAnchorPoint(t, QRectF(0, 0, rect.width(), rect.height()), m))
            return rounded(t);
    }
    // If that spot falls off the movie, find where the 100-pixel circle around q crosses each
    // margin line and keep the crossing inside the movie that is nearest the mouse; with no such
    // crossing the point goes to the origin.
    const double W = rect.width();
    const double H = rect.height();
    QPointF best;
    bool found = false;
    double bestDistance = 0;
    auto consider = [&](QPointF c) {
        if (!(c.x() >= 0 && c.x() < W && c.y() >= 0 && c.y() < H))
            return;
        const double distance = distanceBetweenPoint(c, l);
        if (!found || distance < bestDistance) {
            best = c;
            bestDistance = distance;
            found = true;
        }
    };
    if (m > q.y() - r) {
        // s is half the chord the circle cuts on the line y = m; std::max prevents a negative
        // square root when that line misses the circle.
        const double s = std::sqrt(std::max(0.0, r * r - (q.y() - m) * (q.y() - m)));
        consider(QPointF(q.x() - s, m));
        consider(QPointF(q.x() + s, m));
    }
    if (q.x() - r < m) {
        const double s = std::sqrt(std::max(0.0, r * r - (q.x() - m) * (q.x() - m)));
        consider(QPointF(m, q.y() - s));
        consider(QPointF(m, q.y() + s));
    }
    if (W - m < q.x() + r) {
        const double s = std::sqrt(std::max(0.0, r * r - (W - m - q.x()) * (W - m - q.x())));
        consider(QPointF(W - m, q.y() - s));
        consider(QPointF(W - m, q.y() + s));
    }
    if (H - m < q.y() + r) {
        const double s = std::sqrt(std::max(0.0, r * r - (H - m - q.y()) * (H - m - q.y())));
        consider(QPointF(q.x() - s, H - m));
        consider(QPointF(q.x() + s, H - m));
    }
    return found ? rounded(best) : QPointF(0, 0);
}

// The handles follow the new focus line, and the vector is republished from the new pixel point.
void FWTTiltShiftOverlayTextureGenerator::setPointOne(QPointF p) {
    setPoint(1, p);
    calculateBlurHandlePositions();
    setVectorOne(vectorForPoint(p));
}

void FWTTiltShiftOverlayTextureGenerator::setPointTwo(QPointF p) {
    setPoint(2, p);
    calculateBlurHandlePositions();
    setVectorTwo(vectorForPoint(p));
}

void FWTTiltShiftOverlayTextureGenerator::restoreInterfaceWithVectorOne(QPointF one, QPointF two, double distance) {
    const QSizeF size = movieSize();
    // Without a movie size, nothing is placed or published.
    if (!(size.width() > 0 && size.height() > 0))
        return;
    updateTextureForMovieRect(QRectF(QPointF(0, 0), size));
    const QPointF fallbackOne(0.2, 0.2);
    const QPointF fallbackTwo(0.8, 0.8);
    if (!isUnitVector(one) || !isUnitVector(two)) {
        one = fallbackOne;
        two = fallbackTwo;
    }
    // Stored values are outside input: points that land on one pixel give the band no
    // direction.
    if (distanceBetweenPoint(pointForVector(one), pointForVector(two)) < 1.0) {
        one = fallbackOne;
        two = fallbackTwo;
    }
    // Set before the points, because each setPoint call re-places the handles from the current
    // blurDistance; non-finite values become 1.0 and others are held to [0.5, 3.5].
    setBlurDistance(std::isfinite(distance) ? std::clamp(distance, 0.5, 3.5) : 1.0);
    // While point one is placed, the handle positions still use the old point two; setPointTwo's
    // own pass then uses both new points.
    setPointOne(pointForVector(one));
    setPointTwo(pointForVector(two));
    calculateBlurHandlePositions();
    setTextureDirty(true);
}

bool FWTTiltShiftOverlayTextureGenerator::mouseDownWithEvent(QMouseEvent*, QPointF position, const QRectF&,
                                                             const QRectF& movieRect) {
    QPointF r;
    // Focus points are hit-tested with the movie point p and blur handles with r, the second point
    // this call returns.
    const QPointF p = pointInMovieForMousePosition(position, movieRect, &r);
    // The else-chain gives priority in the order point one, two, three, four, so only one drag
    // flag is set even when hit areas overlap.
    if (hitRectForPoint(pointOne()).contains(p))
        m_drag[0] = true;
    else if (hitRectForPoint(pointTwo()).contains(p))
        m_drag[1] = true;
    else if (hitRectForPoint(pointThree()).contains(r))
        m_drag[2] = true;
    else if (hitRectForPoint(pointFour()).contains(r))
        m_drag[3] = true;
    return isTextureDirty();
}

bool FWTTiltShiftOverlayTextureGenerator::mouseDraggedWithEvent(QMouseEvent*, QPointF position, const QRectF&,
                                                                const QRectF& movieRect) {
    QPointF r;
    const QPointF p = pointInMovieForMousePosition(position, movieRect, &r);
    const QRectF area(QPointF(0, 0), movieSize());
    if (m_drag[0] || m_drag[1]) {
        // The other focus point is the one not being dragged; the FLT_MAX sentinel leaves the
        // dragged point unmoved.
        const QPointF other = m_drag[0] ? pointTwo() : pointOne();
        const QPointF target = modifiedDestinationPointForPoint(p, other, r, area);
        if (target.x() != FLT_MAX && target.y() != FLT_MAX) {
            if (m_drag[0])
                setPointOne(target);
            else
                setPointTwo(target);
        }
    } else if (m_drag[2] || m_drag[3]) {
        // Either blur handle sets the same distance, and both handles are re-placed symmetrically
        // about the midpoint.
        calculateBlurHandleHeightForMousePosition(r);
        calculateBlurHandlePositions();
    }
    // Marks the texture for redraw and reports the event as handled on every drag, even when no
    // point is held.
    setTextureDirty(true);
    return true;
}

void FWTTiltShiftOverlayTextureGenerator::mouseUpWithEvent(QMouseEvent*) {
    std::fill(std::begin(m_drag), std::end(m_drag), false);
}

void FWTTiltShiftOverlayTextureGenerator::paintOverlay(QPainter& painter, QSizeF renderSize) {
    const QSizeF movie = movieSize();
    // Movie pixels are scaled to the render size on each axis; the disc radius follows the
    // horizontal scale only.
    const double sx = renderSize.width() / movie.width();
    const double sy = renderSize.height() / movie.height();
    auto map = [&](QPointF p) { return QPointF(p.x() * sx, p.y() * sy); };
    const QPointF p1 = map(pointOne());
    const QPointF p2 = map(pointTwo());
    const QPointF p3 = map(pointThree());
    const QPointF p4 = map(pointFour());
    const double radius = pointWidth() / 2.0 * sx;
    const double lineWidth = std::max(1.0, 1.5 * double(viewScaleFactor()));

    // The focus line and the two band edges through the handles, across the whole picture.
    const QPointF direction = p2 - p1;
    const double length = std::hypot(direction.x(), direction.y());
    // Lines are drawn only when the focus points differ; extending each line by the render
    // diagonal in both directions lets it cross the whole picture from any point.
    if (length > 0) {
        const QPointF unit = direction / length;
        const double reach = std::hypot(renderSize.width(), renderSize.height());
        auto longLine = [&](QPointF through) { return QLineF(through - unit * reach, through + unit * reach); };
        painter.setPen(QPen(QColor(255, 255, 255, 200), lineWidth));
        painter.drawLine(longLine(p1));
        painter.setPen(QPen(QColor(255, 255, 255, 140), lineWidth, Qt::DashLine));
        painter.drawLine(longLine(p3));
        painter.drawLine(longLine(p4));
        painter.setPen(QPen(QColor(255, 255, 255, 120), lineWidth, Qt::DotLine));
        painter.drawLine(QLineF(p3, p4));
    }
    auto disc = [&](QPointF at, const QColor& fill, bool held) {
        painter.setPen(QPen(QColor(0, 0, 0, 180), lineWidth));
        painter.setBrush(held ? fill.lighter(140) : fill);
        painter.drawEllipse(at, radius, radius);
    };
    disc(p1, QColor(255, 200, 0), m_drag[0]);
    disc(p2, QColor(255, 200, 0), m_drag[1]);
    disc(p3, QColor(80, 170, 255), m_drag[2]);
    disc(p4, QColor(80, 170, 255), m_drag[3]);
}
