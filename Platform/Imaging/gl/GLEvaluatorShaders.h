#pragma once

#include <QByteArray>

namespace imaging {

// The passes of the GLSL evaluator. Each pass draws one rectangle of whole pixels of the y-up
// image plane into a float framebuffer whose texel (i, j) holds plane pixel (x + i, y + j).
enum class GLPass {
    Source,         // 32-bit picture (row 0 at the top) → premultiplied floats
    Checkerboard,   // generator
    Copy,           // the input where it has pixels (crop, placing a part)
    Clamp,          // the input's edge pixels repeated beyond it
    AffineWhole,    // whole-pixel moves and mirror images
    AffineBilinear, // rotations and shears: bilinear between pixel centres
    Separable,      // one axis of a resampling or Gaussian, taps and weights from tables
    ColorMatrix,
    Gamma,
    ColorControls,
    ChromaKey,
    SourceOver,
    FakeMiniature,
    UnsharpCombine,
    PrefixStep,     // one step of a row prefix sum (for disc blurs)
    Disc,           // disc means from row prefix sums
    Store,          // premultiplied floats → 8-bit pixels, top row first
    Count
};

// The vertex shader shared by every pass: one triangle over the whole viewport.
QByteArray glPassVertexShader();
// The fragment shader of a pass.
QByteArray glPassFragmentShader(GLPass pass);

} // namespace imaging
