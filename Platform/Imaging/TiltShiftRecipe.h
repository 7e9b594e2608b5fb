#pragma once

#include "Image.h"
#include "Rect.h"

namespace imaging {

// The miniature look as one recipe: origin moved to (0, 0); colour controls; unsharp mask of
// radius R; edges clamped; disc blurs of radius B and 2B; the sharp picture cropped back to its
// rectangle; the fake-miniature blend of the three. B = w·blurFactor/1920 and
// R = w·sharpenRadiusFactor/1920 (single precision), so the look does not change with the
// picture's resolution.
struct TiltShiftSettings {
    double saturation = 1;
    double brightness = 0;
    double contrast = 1;
    double sharpenIntensity = 0.5;
    float blurFactor = 8.0f;
    float sharpenRadiusFactor = 4.0f;
    Point vector0{0, 0};
    Point vector1{1, 1};
    double blurDistance = 1.0;
};

struct TiltShiftRadii {
    float blur = 0;    // B; the large blur is 2B
    float sharpen = 0; // R
};
TiltShiftRadii tiltShiftRadii(double width, const TiltShiftSettings& settings);

// The result lies at the origin with the input's size; null for a null or infinite input.
Image tiltShift(const Image& image, const TiltShiftSettings& settings);

} // namespace imaging
