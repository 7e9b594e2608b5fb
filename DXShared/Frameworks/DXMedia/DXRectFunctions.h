#pragma once

// Placing a picture of one aspect ratio into an area of another. Every computation runs in
// single precision with fixed rounding, so views and textures that place the same picture
// agree to the pixel. A source with a zero (or negative) width or height has no aspect
// ratio: the result is then an empty rectangle at the target's origin.

#include <QRectF>
#include <QSizeF>

// The size fitted into `target` (aspect kept), centred or at (0, 0); all four values floored.
QRectF DXNSRectBySizeFittingSize(QSizeF size, QSizeF target, bool centered);
// As above with the first rectangle's size; the target rectangle's origin is added.
QRectF DXNSRectByRectFittingInRect(QRectF rect, QRectF target, bool centered);
// The same without the final flooring.
QRectF DXNSRectByRectFittingNonIntegralInRect(QRectF rect, QRectF target, bool centered);
// Aspect fill in whole pixels: the size scaled to cover `target`; when centred, the origin is
// the offset of the target inside the covering rectangle.
QRectF DXNSRectBySizeCoveringSize(QSizeF size, QSizeF target, bool centered);
