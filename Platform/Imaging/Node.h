#pragma once

#include "AffineTransform.h"
#include "Bitmap.h"
#include "Color.h"
#include "Image.h"
#include "Rect.h"

#include <memory>
#include <variant>
#include <vector>

namespace imaging {

// What a recipe node computes. Evaluators walk the graph and switch on the kind; the
// parameters are captured when the node is made and never change.
enum class NodeKind {
    Source,            // a 32-bit bitmap at (0, 0, width, height); no inputs
    Checkerboard,      // an endless checkerboard; no inputs
    AffineTransform,   // input mapped through a transform
    Crop,              // input limited to a rectangle
    Clamp,             // input extended without limit by repeating its edge pixels
    LanczosScale,      // input resampled with a Lanczos filter
    ColorMatrix,       // per-pixel colour matrix
    Gamma,             // per-pixel power
    ColorControls,     // saturation, brightness, contrast
    UnsharpMask,       // input sharpened against its Gaussian blur
    DiscBlur,          // mean over a disc
    ChromaKey,         // inputs: picture, original picture whose colours decide the key
    FakeMiniature,     // inputs: sharp, medium blur, large blur
    TranslateAndScale, // input moved and scaled within its own extent
    SourceOver,        // inputs: foreground, background
};

const char* nodeKindName(NodeKind kind);

namespace params {

struct Source {
    std::shared_ptr<const Bitmap> bitmap;
};

// Squares of `width` anchored so that a corner lies on `center`; the square whose lower-left
// corner is `center` has color0, and colours alternate from there. Hard edges.
struct Checkerboard {
    Point center{150, 150};
    Color color0{1, 1, 1, 1};
    Color color1{0, 0, 0, 1};
    double width = 80;
};

// out(p) = in(T⁻¹ p). Sampling: exact for whole-pixel moves and mirror images, a
// tent filter otherwise (widened by 1/scale when shrinking, so that a smaller picture
// does not alias). Edge pixels are repeated up to the mapped extent.
struct Affine {
    AffineTransform transform;
};

// Pixels whose centre lies inside the rectangle are kept; the rest are transparent.
struct Crop {
    Rect rectangle;
};

struct Clamp {};

// Scales x by scale·aspectRatio and y by scale about the origin, with a three-lobe Lanczos
// filter widened by 1/scale when shrinking; edge pixels are repeated (no dark border).
struct LanczosScale {
    double scale = 1;
    double aspectRatio = 1;
};

// c' = dot((r, g, b, a), row_c) + bias_c on straight colour, each result clamped to [0, 1].
struct ColorMatrix {
    Vector4 red{1, 0, 0, 0};
    Vector4 green{0, 1, 0, 0};
    Vector4 blue{0, 0, 1, 0};
    Vector4 alpha{0, 0, 0, 1};
    Vector4 bias{0, 0, 0, 0};
    bool operator==(const ColorMatrix&) const = default;
};

// rgb' = max(rgb, 0)^power on straight colour; alpha kept.
struct Gamma {
    double power = 1;
};

// On straight colour: l = dot(rgb, (0.2125, 0.7154, 0.0721)); rgb1 = l + saturation·(rgb − l);
// rgb2 = rgb1 + brightness; rgb3 = (rgb2 − 0.5)·contrast + 0.5; clamped to [0, 1].
struct ColorControls {
    double saturation = 1;
    double brightness = 0;
    double contrast = 1;
};

// out = in + intensity·(in − G(in)), G a Gaussian of standard deviation `radius` over the
// input with its edge pixels repeated (so the border gets no halo); clamped to valid colour.
struct UnsharpMask {
    double radius = 2.5;
    double intensity = 0.5;
};

// The mean of the input over every whole-pixel offset (dx, dy) with dx² + dy² ≤ radius²;
// outside the input counts as transparent. The extent grows by the radius.
struct DiscBlur {
    double radius = 8;
};

// Keyed on the original's straight colour o: with R = range, F = feather (fractions of the
// 8-bit unit) and d² = |o.rgb − key.rgb|²: k = 0 when d² ≤ R², 1 when d² > (R + F)², else
// (d² − R²)/((R + F)² − R²), the same squared-distance ramp as the 32³ key table. The result
// is the picture with its alpha multiplied by k.
struct ChromaKey {
    Color key{0.2f, 0.8f, 0.2f, 1};
    double range = 0.5;
    double feather = 0.2;
};

// Tilt-shift blend. With the sharp input's extent (x, y, w, h) and p a pixel centre relative
// to (x, y): A = vector0·(w, h), B = vector1·(w, h); d = distance of p to the line AB;
// D = max(1, (0.7h − 30)/3·(blurDistance − 0.5) + 30), the distance at which the panel's
// blur handles sit; t = clamp(d/D, 0, 1); out = mix(sharp, medium, 2t) for t < ½, else
// mix(medium, large, 2t − 1). Equal or non-finite focus points give the sharp picture.
struct FakeMiniature {
    Point vector0{0, 0};
    Point vector1{1, 1};
    double blurDistance = 1;
};

// Lines a live-view picture up with the camera's captured picture: a point q of the input
// (relative to its extent's origin, y up) lands at q·(xs, ys) + (xo, yo); offsets are in
// input pixels, as the calibration measures them. The result keeps the input's extent: what
// moves out is cut, what is uncovered is transparent. Sampled like the affine transform.
struct TranslateAndScale {
    double xo = 0;
    double yo = 0;
    double xs = 1;
    double ys = 1;
    // The map described above, for an input whose extent starts at `origin`.
    AffineTransform transform(Point origin) const {
        return AffineTransform::translation(-origin.x, -origin.y)
            .then(AffineTransform::scale(xs, ys))
            .then(AffineTransform::translation(origin.x + xo, origin.y + yo));
    }
};

// out = foreground + background·(1 − foreground alpha) on premultiplied colour.
struct SourceOver {};

} // namespace params

using NodeParameters = std::variant<params::Source, params::Checkerboard, params::Affine, params::Crop, params::Clamp,
                                    params::LanczosScale, params::ColorMatrix, params::Gamma, params::ColorControls,
                                    params::UnsharpMask, params::DiscBlur, params::ChromaKey, params::FakeMiniature,
                                    params::TranslateAndScale, params::SourceOver>;

// One immutable step of an image recipe: its kind, its inputs (images, in a fixed order per
// kind), its parameters and its extent in the y-up plane. Made only by Image and the filter
// functions; shared between recipes by pointer.
class Node {
public:
    Node(NodeKind kind, std::vector<Image> inputs, NodeParameters parameters, Rect extent);

    NodeKind kind() const { return m_kind; }
    const std::vector<Image>& inputs() const { return m_inputs; }
    const NodeParameters& parameters() const { return m_parameters; }
    // Parameters of the known kind, e.g. node.as<params::Gamma>().power.
    template <typename P>
    const P& as() const {
        return std::get<P>(m_parameters);
    }
    const Rect& extent() const { return m_extent; }

private:
    NodeKind m_kind;
    std::vector<Image> m_inputs;
    NodeParameters m_parameters;
    Rect m_extent;
};

} // namespace imaging
