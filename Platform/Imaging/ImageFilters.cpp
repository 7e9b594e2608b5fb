/*
 * Filter functions only build nodes. Each checks for a null input and for parameters that make the
 * filter an identity or invalid. Otherwise it wraps the input in one Node that carries the
 * parameters and an extent derived from the input's. Inputs go through bare, so results never
 * inherit a property dictionary. No pixel is computed here; the evaluator reads the captured
 * parameters later.
 */
#include "ImageFilters.h"

#include <cmath>
#include <memory>

namespace imaging {

namespace {

Image makeNode(NodeKind kind, std::vector<Image> inputs, NodeParameters parameters, const Rect& extent) {
    return Image(std::make_shared<const Node>(kind, std::move(inputs), std::move(parameters), extent));
}

// Keeps only the recipe node and drops the property dictionary.
Image bare(const Image& image) { return Image(image.sharedNode()); }

// The default rows and bias form the identity matrix with zero bias, so equality with a
// default-built matrix means no change.
bool isIdentity(const params::ColorMatrix& m) { return m == params::ColorMatrix{}; }

} // namespace

Image colorMatrix(const Image& image, const params::ColorMatrix& matrix) {
    if (image.isNull())
        return {};
    if (isIdentity(matrix))
        return bare(image);
    return makeNode(NodeKind::ColorMatrix, {bare(image)}, matrix, image.extent());
}

params::ColorMatrix colorCorrectionMatrix(double redFactor, double greenFactor, double blueFactor, double saturation) {
    // Each row mixes the channel's factor with the luma weights. For example, s = 0.5 and red
    // factor 1 give the red row (0.6495, 0.2935, 0.057), which sums to 1, so grey stays grey.
    const double s = saturation, k = 1.0 - s;
    params::ColorMatrix m;
    m.red = {float(redFactor * s + 0.299 * k), float(0.587 * k), float(0.114 * k), 0};
    m.green = {float(0.299 * k), float(greenFactor * s + 0.587 * k), float(0.114 * k), 0};
    m.blue = {float(0.299 * k), float(0.587 * k), float(blueFactor * s + 0.114 * k), 0};
    m.alpha = {0, 0, 0, 1};
    m.bias = {0, 0, 0, 0};
    return m;
}

Image gammaAdjust(const Image& image, double power) {
    if (image.isNull())
        return {};
    // A power of 1 changes nothing, and a non-finite power is ignored; both return the input
    // without a node.
    if (power == 1.0 || !std::isfinite(power))
        return bare(image);
    return makeNode(NodeKind::Gamma, {bare(image)}, params::Gamma{power}, image.extent());
}

Image colorControls(const Image& image, double saturation, double brightness, double contrast) {
    if (image.isNull())
        return {};
    // Only an exact match of all three defaults is an identity; any other value, however close,
    // makes a node.
    if (saturation == 1.0 && brightness == 0.0 && contrast == 1.0)
        return bare(image);
    return makeNode(NodeKind::ColorControls, {bare(image)}, params::ColorControls{saturation, brightness, contrast},
                    image.extent());
}

Image unsharpMask(const Image& image, double radius, double intensity) {
    if (image.isNull())
        return {};
    // Below a tenth of a pixel the Gaussian is the identity at 8-bit precision.
    if (!(radius >= 0.1) || intensity == 0.0 || !std::isfinite(radius) || !std::isfinite(intensity))
        return bare(image);
    // The extent does not grow, because the blur repeats edge pixels and the output stays on the
    // input's pixels.
    return makeNode(NodeKind::UnsharpMask, {bare(image)}, params::UnsharpMask{radius, intensity}, image.extent());
}

Image discBlur(const Image& image, double radius) {
    if (image.isNull())
        return {};
    if (!(radius >= 1.0) || !std::isfinite(radius)) // no whole-pixel offset besides (0, 0)
        return bare(image);
    const Rect ext = image.extent();
    // A finite extent grows by the radius on each side; for example, radius 3 turns (0, 0, 10, 10)
    // into (−3, −3, 16, 16). An infinite extent stays infinite.
    const Rect grown = ext.isInfinite() ? ext
                                        : Rect::fromEdges(ext.minX() - radius, ext.minY() - radius, ext.maxX() + radius,
                                                          ext.maxY() + radius);
    return makeNode(NodeKind::DiscBlur, {bare(image)}, params::DiscBlur{radius}, grown);
}

Image lanczosScale(const Image& image, double scale, double aspectRatio) {
    // Unlike most filters, an unusable scale or ratio returns null here rather than the input.
    if (image.isNull() || !(scale > 0) || !(aspectRatio > 0) || !std::isfinite(scale) || !std::isfinite(aspectRatio))
        return {};
    if (scale == 1.0 && aspectRatio == 1.0)
        return bare(image);
    // For example, scale 0.5 with ratio 2 maps (0, 0, 100, 80) to (0, 0, 100, 40): x by 1 and y by
    // 0.5.
    const Rect ext = AffineTransform::scale(scale * aspectRatio, scale).mapRect(image.extent());
    return makeNode(NodeKind::LanczosScale, {bare(image)}, params::LanczosScale{scale, aspectRatio}, ext);
}

Image checkerboard(const params::Checkerboard& parameters) {
    // The negated test also rejects zero, negative and NaN widths.
    if (!(parameters.width > 0))
        return {};
    return makeNode(NodeKind::Checkerboard, {}, parameters, Rect::infinite());
}

Image chromaKey(const Image& image, const Image& original, const Color& key, double range, double feather) {
    if (image.isNull())
        return {};
    // The node always gets two inputs; when no original is given, the picture itself is the second
    // input and decides its own key.
    const Image decider = original.isNull() ? bare(image) : bare(original);
    return makeNode(NodeKind::ChromaKey, {bare(image), decider}, params::ChromaKey{key, range, feather},
                    image.extent());
}

Image fakeMiniature(const Image& sharp, const Image& mediumBlur, const Image& largeBlur, Point vector0, Point vector1,
                    double blurDistance) {
    if (sharp.isNull())
        return {};
    // Without both blurred inputs there is nothing to blend, so the sharp picture comes back bare.
    if (mediumBlur.isNull() || largeBlur.isNull())
        return bare(sharp);
    // The kernel's extent: origin truncated to whole pixels, size as is.
    const Rect ext = sharp.extent();
    // trunc moves toward zero, not down: an origin of (−2.7, 3.4) becomes (−2, 3).
    const Rect extent =
        ext.isInfinite() ? ext : Rect(std::trunc(ext.x()), std::trunc(ext.y()), ext.width(), ext.height());
    return makeNode(NodeKind::FakeMiniature, {bare(sharp), bare(mediumBlur), bare(largeBlur)},
                    params::FakeMiniature{vector0, vector1, blurDistance}, extent);
}

Image translateAndScale(const Image& image, double xo, double yo, double xs, double ys) {
    if (image.isNull())
        return {};
    const Rect ext = image.extent();
    // The map is relative to the extent's origin, which an infinite extent lacks, so such an image
    // is left as it is.
    if (ext.isInfinite() || !(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys) || !std::isfinite(xo)
        || !std::isfinite(yo))
        return bare(image);
    if (xo == 0 && yo == 0 && xs == 1 && ys == 1)
        return bare(image);
    // The node keeps the input's extent; the move and scale happen inside it.
    return makeNode(NodeKind::TranslateAndScale, {bare(image)}, params::TranslateAndScale{xo, yo, xs, ys}, ext);
}

} // namespace imaging
