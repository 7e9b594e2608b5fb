#pragma once
// The four corners of one textured quad (top-left, top-right, bottom-right, bottom-left) and
// the small geometry the texture and buffer drawing share. The rotate, swing and tilt
// functions read only the left, top, right and bottom of the poly (corners 1 and 3), so they
// are applied to a poly made from a rectangle.
#include "Quad.h"

#include <QRectF>

using DXPolyRect = platform::gl::Quad;

namespace DXPolyRectGeometry {

// (left, top), (right, top), (right, bottom), (left, bottom).
DXPolyRect fromRect(const QRectF& rect);
// Each corner (x, y) → (x·cos a − y·sin a, x·sin a + y·cos a).
DXPolyRect rotated(const DXPolyRect& poly, double radians);
// About the vertical axis: x·cos a; the left corners' y × (1 + 0.2·sin a), the right ones'
// × (1 − 0.1·sin a).
DXPolyRect swung(const DXPolyRect& poly, double radians);
// About the horizontal axis: y·cos a; the top corners' x × (1 − 0.1·sin a), the bottom ones'
// × (1 + 0.2·sin a).
DXPolyRect tilted(const DXPolyRect& poly, double radians);
DXPolyRect offset(const DXPolyRect& poly, double dx, double dy);
// 2^ceil(log2 n); 1 for n ≤ 1.
int nextPowerOfTwo(int n);

} // namespace DXPolyRectGeometry
