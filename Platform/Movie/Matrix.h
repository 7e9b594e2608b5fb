#pragma once

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>

namespace moviekit {

// The 3×3 transformation of a movie or track as stored: a, b, u / c, d, v / tx, ty, w, where
// a, b, c, d, tx, ty are 16.16 fixed-point and u, v, w are 2.30 fixed-point. A point (x, y)
// maps to (a·x + c·y + tx, b·x + d·y + ty) for the affine matrices used here.
class Matrix {
public:
    Matrix(); // identity

    static Matrix identity() { return Matrix(); }
    static Matrix scale(double sx, double sy);
    static Matrix translation(double tx, double ty);
    // From the nine raw stored values, row by row.
    static Matrix fromRaw(const std::array<int32_t, 9>& raw);

    const std::array<int32_t, 9>& raw() const { return m_raw; }

    // Element [row][column] as a double (2.30 for the third column, 16.16 otherwise).
    double element(int row, int column) const;

    bool isIdentity() const;
    QPointF map(const QPointF& point) const;
    // The bounding rectangle of the mapped corners.
    QRectF mapRect(const QRectF& rect) const;
    // this, then other: the point goes through this matrix first.
    Matrix then(const Matrix& other) const;

    bool operator==(const Matrix&) const = default;

private:
    std::array<int32_t, 9> m_raw;
};

} // namespace moviekit
