/*
 * Stores a movie matrix as its nine raw fixed-point integers and does its arithmetic in doubles.
 * element() converts one value out; map, mapRect and then work on those doubles; and toRaw rounds
 * results back to the stored form.
 */
#include "Matrix.h"

#include <algorithm>
#include <cmath>

namespace moviekit {

namespace {
constexpr double kFixed16 = 65536.0;
constexpr double kFixed30 = 1073741824.0;

// Rounds to the nearest raw value and saturates at the int32 limits: 1.5 in 16.16 is 98304, while
// 40000.0 exceeds the range and becomes 2147483647.
int32_t toRaw(double value, double unit) {
    return int32_t(std::llround(std::clamp(value * unit, -2147483648.0, 2147483647.0)));
}
} // namespace

// 0x10000 is 1.0 in 16.16 and 0x40000000 is 1.0 in 2.30, so every diagonal element is one.
Matrix::Matrix() : m_raw{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000} {}

Matrix Matrix::scale(double sx, double sy) {
    Matrix m;
    m.m_raw[0] = toRaw(sx, kFixed16);
    m.m_raw[4] = toRaw(sy, kFixed16);
    return m;
}

Matrix Matrix::translation(double tx, double ty) {
    Matrix m;
    m.m_raw[6] = toRaw(tx, kFixed16);
    m.m_raw[7] = toRaw(ty, kFixed16);
    return m;
}

Matrix Matrix::fromRaw(const std::array<int32_t, 9>& raw) {
    Matrix m;
    m.m_raw = raw;
    return m;
}

double Matrix::element(int row, int column) const {
    const int32_t value = m_raw[size_t(row * 3 + column)];
    // Column 2 holds u, v, w in 2.30; the others are 16.16.
    return column == 2 ? value / kFixed30 : value / kFixed16;
}

// Raw values are compared exactly, so a product that rounds to a near-identity is not the
// identity.
bool Matrix::isIdentity() const { return *this == Matrix(); }

QPointF Matrix::map(const QPointF& p) const {
    const double x = element(0, 0) * p.x() + element(1, 0) * p.y() + element(2, 0);
    const double y = element(0, 1) * p.x() + element(1, 1) * p.y() + element(2, 1);
    const double w = element(0, 2) * p.x() + element(1, 2) * p.y() + element(2, 2);
    // A w of 0 would divide by zero, and a w of 1 is the affine case, so both skip the division.
    if (w == 0.0 || w == 1.0) {
        return {x, y};
    }
    return {x / w, y / w};
}

QRectF Matrix::mapRect(const QRectF& r) const {
    const QPointF corners[4] = {map(r.topLeft()), map(r.topRight()), map(r.bottomLeft()), map(r.bottomRight())};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Row-vector product this × other, with each element rounded back to fixed point. Chained calls
// accumulate that rounding.
Matrix Matrix::then(const Matrix& o) const {
    double result[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += element(r, k) * o.element(k, c);
            }
            result[r][c] = sum;
        }
    }
    Matrix m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m_raw[size_t(r * 3 + c)] = toRaw(result[r][c], c == 2 ? kFixed30 : kFixed16);
        }
    }
    return m;
}

} // namespace moviekit
