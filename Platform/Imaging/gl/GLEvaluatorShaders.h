#pragma once

#include <QByteArray>

namespace imaging {

// The passes of the GLSL evaluator. Each pass draws one rectangle of whole pixels of the y-up
// image plane into a float framebuffer whose texel (i, j) holds plane pixel (x + i, y + j).
// (Pointwise steps are not passes of their own: GLFusedShader writes them into the pass that
// reads them.)
enum class GLPass {
    Copy,           // the input where it has pixels (placing a part)
    AffineBilinear, // rotations and shears: bilinear between pixel centres
    Separable,      // one axis of a resampling, taps and weights from tables
    Convolution,    // one axis of a shift-invariant filter (a Gaussian): one kernel, edges repeated
    UnsharpCombine,
    PrefixStep, // one step of a row prefix sum (for disc blurs)
    Disc,       // disc means from row prefix sums (radius up to 128)
    DiscWide,   // the same for larger radii, half widths from a table
    Count
};

// The vertex shader shared by every pass: one triangle over the whole viewport.
QByteArray glPassVertexShader();
// The fragment shader of a pass.
QByteArray glPassFragmentShader(GLPass pass);

} // namespace imaging
