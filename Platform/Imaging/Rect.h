#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace imaging {

// A point of the image plane. The plane's y axis points up: (0, 0) is the bottom-left corner
// of an image whose extent starts at the origin.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A rectangle of whole pixels, (x, y) its bottom-left corner in the y-up plane.
struct IntRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool operator==(const IntRect&) const = default;
};

// A rectangle of the y-up image plane, stored by its edges so that it can be infinite in any
// direction (a clamped image or a generator covers the whole plane).
class Rect {
public:
    Rect() = default; // empty
    Rect(double x, double y, double width, double height) : m_x0(x), m_y0(y), m_x1(x + width), m_y1(y + height) {
        if (width < 0)
            std::swap(m_x0, m_x1);
        if (height < 0)
            std::swap(m_y0, m_y1);
    }
    static Rect fromEdges(double x0, double y0, double x1, double y1) {
        Rect r;
        r.m_x0 = x0;
        r.m_y0 = y0;
        r.m_x1 = x1;
        r.m_y1 = y1;
        return r;
    }
    static Rect infinite() {
        const double inf = std::numeric_limits<double>::infinity();
        return fromEdges(-inf, -inf, inf, inf);
    }
    static Rect from(const IntRect& r) { return Rect(r.x, r.y, r.width, r.height); }

    double x() const { return m_x0; }
    double y() const { return m_y0; }
    double minX() const { return m_x0; }
    double minY() const { return m_y0; }
    double maxX() const { return m_x1; }
    double maxY() const { return m_y1; }
    double width() const { return m_x1 - m_x0; }
    double height() const { return m_y1 - m_y0; }

    bool isEmpty() const { return !(m_x1 > m_x0) || !(m_y1 > m_y0); }
    bool isInfinite() const { return std::isinf(m_x0) || std::isinf(m_y0) || std::isinf(m_x1) || std::isinf(m_y1); }
    bool contains(Point p) const { return p.x >= m_x0 && p.x < m_x1 && p.y >= m_y0 && p.y < m_y1; }

    Rect intersected(const Rect& o) const {
        Rect r =
            fromEdges(std::max(m_x0, o.m_x0), std::max(m_y0, o.m_y0), std::min(m_x1, o.m_x1), std::min(m_y1, o.m_y1));
        return r.isEmpty() ? Rect() : r;
    }
    Rect united(const Rect& o) const {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        return fromEdges(std::min(m_x0, o.m_x0), std::min(m_y0, o.m_y0), std::max(m_x1, o.m_x1),
                         std::max(m_y1, o.m_y1));
    }
    Rect translated(double dx, double dy) const { return fromEdges(m_x0 + dx, m_y0 + dy, m_x1 + dx, m_y1 + dy); }
    Rect insetBy(double dx, double dy) const {
        Rect r = fromEdges(m_x0 + dx, m_y0 + dy, m_x1 - dx, m_y1 - dy);
        return r.isEmpty() ? Rect() : r;
    }

    // The smallest whole-pixel rectangle holding this one; infinite edges are limited to
    // ±2^28 so that callers can intersect the result with a finite region.
    IntRect integral() const {
        if (isEmpty())
            return {};
        constexpr double lim = double(1 << 28);
        const double x0 = std::floor(std::clamp(m_x0, -lim, lim)), y0 = std::floor(std::clamp(m_y0, -lim, lim));
        const double x1 = std::ceil(std::clamp(m_x1, -lim, lim)), y1 = std::ceil(std::clamp(m_y1, -lim, lim));
        return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    }

    bool operator==(const Rect& o) const {
        if (isEmpty() && o.isEmpty())
            return true;
        return m_x0 == o.m_x0 && m_y0 == o.m_y0 && m_x1 == o.m_x1 && m_y1 == o.m_y1;
    }

private:
    double m_x0 = 0;
    double m_y0 = 0;
    double m_x1 = 0;
    double m_y1 = 0;
};

inline IntRect intersected(const IntRect& a, const IntRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

inline IntRect united(const IntRect& a, const IntRect& b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

inline IntRect outset(const IntRect& r, int dx, int dy) {
    if (r.isEmpty())
        return r;
    return {r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy};
}

// Infinite extents are cut here when they become pixels; widths up to 2^29 still fit an int.
inline constexpr double kPixelCoordinateLimit = double(1 << 28);

// The pixels an extent defines: those whose centre lies inside it. Every evaluator must agree
// on this, or their pictures differ at the edges.
inline IntRect pixelRect(const Rect& e) {
    if (e.isEmpty())
        return {};
    constexpr double limit = kPixelCoordinateLimit;
    const double x0 = std::ceil(std::clamp(e.minX(), -limit, limit) - 0.5);
    const double y0 = std::ceil(std::clamp(e.minY(), -limit, limit) - 0.5);
    const double x1 = std::ceil(std::clamp(e.maxX(), -limit, limit) - 0.5);
    const double y1 = std::ceil(std::clamp(e.maxY(), -limit, limit) - 0.5);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// [lo, hi) limited to [min, max) but never empty: a span beyond an edge becomes the edge
// pixel, which is what clamped reads see there.
inline void clampSpan(int lo, int hi, int min, int max, int& outLo, int& outHi) {
    outLo = std::clamp(lo, min, max - 1);
    outHi = std::clamp(hi - 1, min, max - 1) + 1;
}

// `d` limited to `to` the same way, per axis; empty only when one of them is.
inline IntRect clampRect(const IntRect& d, const IntRect& to) {
    if (d.isEmpty() || to.isEmpty())
        return {};
    IntRect r;
    int x1 = 0;
    int y1 = 0;
    clampSpan(d.x, d.maxX(), to.x, to.maxX(), r.x, x1);
    clampSpan(d.y, d.maxY(), to.y, to.maxY(), r.y, y1);
    r.width = x1 - r.x;
    r.height = y1 - r.y;
    return r;
}

} // namespace imaging
