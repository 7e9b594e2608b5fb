/*
 * Builds and changes the four-corner quads used for texture and buffer drawing. The corner order
 * is top-left, top-right, bottom-right, bottom-left. Each function works on a copy and returns a
 * new quad. The transforms rebuild all four corners from the edges read off corners 0 and 2.
 */
#include "DXPolyRect.h"

#include <cmath>

namespace DXPolyRectGeometry {

namespace {

struct Edges {
    double left, top, right, bottom;
};

Edges edgesOf(const DXPolyRect& poly) {
    // Only the top-left and bottom-right corners are read, so any shape already made by an earlier
    // transform is lost.
    return {poly.corners[0].x(), poly.corners[0].y(), poly.corners[2].x(), poly.corners[2].y()};
}

DXPolyRect fromCorners(QPointF a, QPointF b, QPointF c, QPointF d) { return DXPolyRect{{a, b, c, d}}; }

} // namespace

DXPolyRect fromRect(const QRectF& rect) { return DXPolyRect::fromRect(rect); }

DXPolyRect rotated(const DXPolyRect& poly, double a) {
    const Edges e = edgesOf(poly);
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The turn is about the origin (0, 0), not the centre of the rectangle: at a = π/2, (1, 0)
    // goes to (0, 1).
    auto turn = [&](double x, double y) { return QPointF(x * c - y * s, x * s + y * c); };
    return fromCorners(turn(e.left, e.top), turn(e.right, e.top), turn(e.right, e.bottom), turn(e.left, e.bottom));
}

DXPolyRect swung(const DXPolyRect& poly, double a) {
    const Edges e = edgesOf(poly);
    const double c = std::cos(a);
    // Example: at a = π/6, sin is 0.5, so the left y is scaled by 1.1, the right y by 0.95, and x
    // by cos ≈ 0.866.
    const double leftY = 1 + 0.2 * std::sin(a);
    const double rightY = 1 - 0.1 * std::sin(a);
    return fromCorners(QPointF(e.left * c, e.top * leftY), QPointF(e.right * c, e.top * rightY),
                       QPointF(e.right * c, e.bottom * rightY), QPointF(e.left * c, e.bottom * leftY));
}

DXPolyRect tilted(const DXPolyRect& poly, double a) {
    const Edges e = edgesOf(poly);
    const double c = std::cos(a);
    const double topX = 1 - 0.1 * std::sin(a);
    const double bottomX = 1 + 0.2 * std::sin(a);
    return fromCorners(QPointF(e.left * topX, e.top * c), QPointF(e.right * topX, e.top * c),
                       QPointF(e.right * bottomX, e.bottom * c), QPointF(e.left * bottomX, e.bottom * c));
}

DXPolyRect offset(const DXPolyRect& poly, double dx, double dy) {
    DXPolyRect moved = poly;
    for (QPointF& corner : moved.corners)
        corner += QPointF(dx, dy);
    return moved;
}

int nextPowerOfTwo(int n) {
    if (n <= 1)
        return 1;
    // Example: 5 gives log2 ≈ 2.32, rounded up to 3, so 8; an exact power such as 8 stays 8.
    return 1 << int(std::ceil(std::log2(double(n))));
}

} // namespace DXPolyRectGeometry
