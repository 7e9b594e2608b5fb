#pragma once

#include "Bitmap.h"
#include "Node.h"

#include <cstdint>

// Per-pixel work of the CPU evaluator on spans of premultiplied RGBA floats (4 per pixel).
// Written as plain loops over contiguous memory so that the compiler vectorises them; inputs
// and output must not overlap.
namespace imaging::kernels {

// Bitmap bytes (any layout) of n pixels → premultiplied floats.
void loadPixels(const std::uint8_t* src, PixelLayout layout, float* out, int n);
// Premultiplied floats → bitmap bytes (any layout), clamped and rounded to nearest.
void storePixels(const float* in, std::uint8_t* dst, PixelLayout layout, int n);

void colorMatrix(const float* in, float* out, int n, const params::ColorMatrix& m);
void gamma(const float* in, float* out, int n, float power);
void colorControls(const float* in, float* out, int n, const params::ColorControls& c);
void chromaKey(const float* image, const float* original, float* out, int n, const params::ChromaKey& k);
void sourceOver(const float* foreground, const float* background, float* out, int n);
// out = in + intensity·(in − blurred), clamped to valid premultiplied colour.
void unsharpCombine(const float* in, const float* blurred, float* out, int n, float intensity);
// x0: plane x of the first pixel; y: plane row; origin and size: the sharp input's extent.
void fakeMiniature(const float* sharp, const float* medium, const float* large, float* out, int n, int x0, int y,
                   const params::FakeMiniature& f, double originX, double originY, double width, double height);
void checkerboard(float* out, int n, int x0, int y, const params::Checkerboard& c);

} // namespace imaging::kernels
