#pragma once

#include "AffineTransform.h"
#include "Image.h"
#include "Rect.h"

namespace imaging {

// Device orientation codes: 0 none, 1 mirrored left to right, 2 upside down, 3 half turn.
// Any other code means none.
enum class Orientation : int { None = 0, Mirrored = 1, UpsideDown = 2, HalfTurn = 3 };

// The map of the plane that shows an image of this extent in that orientation: code 1 takes
// (x, y) to (w − x, y), code 2 to (x, h − y), code 3 to (w − x, h − y), all about the
// extent's own origin, so the extent stays where it is.
AffineTransform orientationTransform(int orientation, const Rect& extent);

// The image mirrored or turned as the code says (the image itself for 0 and unknown codes).
// Mirroring moves whole pixels, so no pixel value changes.
Image orientedImage(const Image& image, int orientation);

// The rectangle form used when drawing: 1 turns (x, w) into (x + w, −w), 2 turns (y, h) into
// (y + h, −h), 3 both; other codes leave it. Returns x, y, width, height (which may be
// negative) in that order.
struct SignedRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SignedRect&) const = default;
};
SignedRect rotateRect(const SignedRect& rect, int orientation);

} // namespace imaging
