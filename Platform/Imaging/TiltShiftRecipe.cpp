/*
 * Builds the tilt-shift look by chaining image operations on a copy moved to the origin, with blur
 * and sharpen radii that scale with the picture's width.
 */
#include "TiltShiftRecipe.h"

#include "ImageFilters.h"

namespace imaging {

TiltShiftRadii tiltShiftRadii(double width, const TiltShiftSettings& s) {
    const float w = float(width);
    // A 1920-pixel-wide picture with the default factors gets B = 8 and R = 4; one 960 wide gets 4
    // and 2.
    return {w * s.blurFactor / 1920.0f, w * s.sharpenRadiusFactor / 1920.0f};
}

Image tiltShift(const Image& image, const TiltShiftSettings& s) {
    if (image.isNull() || image.extent().isInfinite())
        return {};
    const Image origin = image.withOriginAtZero();
    const Rect e = origin.extent();
    const TiltShiftRadii r = tiltShiftRadii(e.width(), s);
    const Image controlled = colorControls(origin, s.saturation, s.brightness, s.contrast);
    const Image sharpened = unsharpMask(controlled, r.sharpen, s.sharpenIntensity);
    const Image clamped = sharpened.clampedToExtent();
    const Image medium = discBlur(clamped, r.blur);
    const Image large = discBlur(clamped, 2.0 * r.blur);
    const Image sharp = clamped.cropped(Rect(0, 0, e.width(), e.height()));
    return fakeMiniature(sharp, medium, large, s.vector0, s.vector1, s.blurDistance);
}

} // namespace imaging
