/*
 * Turns device orientation codes into reflections of the plane about an extent's centre, applies
 * them to images, and re-signs drawing rectangles.
 */
#include "Orientation.h"

namespace imaging {

AffineTransform orientationTransform(int orientation, const Rect& e) {
    const bool mirror = orientation == 1 || orientation == 3;
    const bool flip = orientation == 2 || orientation == 3;
    // An empty or infinite extent has no centre to reflect about, so it gets the identity.
    if ((!mirror && !flip) || e.isEmpty() || e.isInfinite())
        return AffineTransform::identity();
    AffineTransform t;
    if (mirror) {
        t.a = -1;
        // x maps to 2x0 + w − x. For extent x 10 and width 100, tx is 120, so 10 maps to 110 and
        // 110 maps to 10.
        t.tx = 2 * e.x() + e.width();
    }
    if (flip) {
        t.d = -1;
        t.ty = 2 * e.y() + e.height();
    }
    return t;
}

Image orientedImage(const Image& image, int orientation) {
    if (image.isNull())
        return {};
    return image.transformed(orientationTransform(orientation, image.extent()));
}

SignedRect rotateRect(const SignedRect& r, int orientation) {
    SignedRect out = r;
    if (orientation == 1 || orientation == 3) {
        // The origin moves to the far edge and the width turns negative, so drawing covers the
        // same span in reverse; for example, x 10 and width 100 become x 110 and width −100.
        out.x = r.x + r.width;
        out.width = -r.width;
    }
    if (orientation == 2 || orientation == 3) {
        out.y = r.y + r.height;
        out.height = -r.height;
    }
    return out;
}

} // namespace imaging
