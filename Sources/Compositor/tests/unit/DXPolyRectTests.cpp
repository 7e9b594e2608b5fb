// The quad geometry shared by the texture and buffer drawing.
#include "DXPolyRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace DXPolyRectGeometry;

namespace {

void expectCorners(const DXPolyRect& poly, std::array<QPointF, 4> expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(poly.corners[size_t(i)].x(), expected[size_t(i)].x(), 1e-9) << "corner " << i;
        EXPECT_NEAR(poly.corners[size_t(i)].y(), expected[size_t(i)].y(), 1e-9) << "corner " << i;
    }
}

} // namespace

TEST(DXPolyRect, CornersOfARectangleAndTheirMaps) {
    const DXPolyRect poly = fromRect(QRectF(10, 20, 100, 50));
    expectCorners(poly, {QPointF(10, 20), QPointF(110, 20), QPointF(110, 70), QPointF(10, 70)});
    expectCorners(offset(poly, 5, -5), {QPointF(15, 15), QPointF(115, 15), QPointF(115, 65), QPointF(15, 65)});
    const double quarter = std::numbers::pi / 2;
    expectCorners(rotated(poly, quarter), {QPointF(-20, 10), QPointF(-20, 110), QPointF(-70, 110), QPointF(-70, 10)});
    // A swing of a quarter turn folds x to 0; left heights grow by a fifth, right ones shrink by a tenth.
    expectCorners(swung(poly, quarter), {QPointF(0, 24), QPointF(0, 18), QPointF(0, 63), QPointF(0, 84)});
    expectCorners(tilted(poly, quarter), {QPointF(9, 0), QPointF(99, 0), QPointF(132, 0), QPointF(12, 0)});
    expectCorners(rotated(poly, 0), poly.corners);
}

TEST(DXPolyRect, NextPowerOfTwo) {
    struct Case {
        int n, power;
    };
    for (const Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{720, 1024}, Case{1024, 1024},
                         Case{1025, 2048}})
        EXPECT_EQ(nextPowerOfTwo(c.n), c.power) << c.n;
}
