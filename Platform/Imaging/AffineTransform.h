#pragma once

#include "Rect.h"

#include <cmath>

namespace imaging {

// A 2-D affine map of the y-up image plane: x' = a·x + c·y + tx, y' = b·x + d·y + ty
// (the column-vector convention of the platform's transforms, so the fields read alike).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // this ∘ first: apply `first`, then this transform.
    AffineTransform after(const AffineTransform& first) const {
        return {a * first.a + c * first.b, b * first.a + d * first.b,        a * first.c + c * first.d,
                b * first.c + d * first.d, a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
    }
    // Apply this, then `next`.
    AffineTransform then(const AffineTransform& next) const { return next.after(*this); }

    double determinant() const { return a * d - b * c; }
    bool isInvertible() const { return std::abs(determinant()) > 1e-12; }
    AffineTransform inverted() const {
        const double det = determinant();
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // No rotation or shear: x depends on x only and y on y only.
    bool isAxisAligned() const { return b == 0 && c == 0; }

    // Bounding box of the mapped rectangle; infinite rectangles stay infinite.
    Rect mapRect(const Rect& r) const {
        if (r.isEmpty())
            return {};
        if (r.isInfinite())
            return Rect::infinite();
        const Point p[4] = {map({r.minX(), r.minY()}), map({r.maxX(), r.minY()}), map({r.minX(), r.maxY()}),
                            map({r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return Rect::fromEdges(x0, y0, x1, y1);
    }

    bool operator==(const AffineTransform&) const = default;
};

} // namespace imaging
