#pragma once

#include "Color.h"
#include "Image.h"
#include "Node.h"

namespace imaging {

// The filters of the image engine. Each makes one node (or returns its input unchanged when
// the parameters make it an identity) and returns a null image for a null input. The exact
// maths of each node is written beside its parameters in Node.h.

Image colorMatrix(const Image& image, const params::ColorMatrix& matrix);

// The colour-correction rows: with k = 1 − saturation and the luma weights 0.299, 0.587,
// 0.114, red row (R·s + 0.299k, 0.587k, 0.114k, 0), green (0.299k, G·s + 0.587k, 0.114k, 0),
// blue (0.299k, 0.587k, B·s + 0.114k, 0), alpha (0, 0, 0, 1), no bias. Saturation 0 gives
// grey, factors 1 and saturation 1 the identity.
params::ColorMatrix colorCorrectionMatrix(double redFactor, double greenFactor, double blueFactor, double saturation);

Image gammaAdjust(const Image& image, double power);

Image colorControls(const Image& image, double saturation, double brightness, double contrast);

Image unsharpMask(const Image& image, double radius, double intensity);

Image discBlur(const Image& image, double radius);

// x scaled by scale·aspectRatio, y by scale; the extent is scaled about the origin. Null for
// a scale or ratio that is not a positive finite number.
Image lanczosScale(const Image& image, double scale, double aspectRatio);

Image checkerboard(const params::Checkerboard& parameters);

// `original` null means the picture itself decides the key.
Image chromaKey(const Image& image, const Image& original, const Color& key, double range, double feather);

// The sharp picture alone when either blurred picture is null.
Image fakeMiniature(const Image& sharp, const Image& mediumBlur, const Image& largeBlur, Point vector0, Point vector1,
                    double blurDistance);

// See params::TranslateAndScale. (0, 0, 1, 1) is the identity; non-positive or non-finite
// values leave the picture as it is.
Image translateAndScale(const Image& image, double xo, double yo, double xs, double ys);

} // namespace imaging
