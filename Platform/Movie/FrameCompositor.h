#pragma once

#include "MovieTypes.h"

#include "Bitmap.h"

#include <QTransform>

namespace moviekit {

// Draws one layer onto a canvas. Both hold straight-alpha ARGB pixels. `transform` maps
// source pixel coordinates to canvas pixel coordinates; whole-pixel offsets copy rows,
// anything else samples the source bilinearly. Canvas pixels the layer does not cover keep
// what they hold.
//
// Graphics modes:
// - 0 (copy) and 64 (dither copy): the layer's four bytes replace the canvas's;
// - 256 (straight alpha): the layer's colour over the canvas by its alpha;
// - 258 (premultiplied black alpha): the layer's colour is already multiplied by its alpha;
// - 260 (straight alpha blend): as 256, with each channel's alpha scaled by that channel of
//   the operation colour (65535 = fully opaque); the alpha channel uses their mean.
// Other modes draw as copy.
class FrameCompositor {
public:
    static void draw(imaging::Bitmap& canvas, const imaging::Bitmap& layer, const QTransform& transform,
                     int16_t graphicsMode, RGBColor opColor);
};

} // namespace moviekit
