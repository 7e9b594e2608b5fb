#pragma once

#include "Image.h"
#include "Rect.h"

namespace imaging {

// How a captured picture becomes a movie frame: scaled with a Lanczos filter so that it covers
// the W × H frame at the movie's displayed shape, then the centred W × H window is cut out.
//
// With P the movie's pixel aspect ratio, V = floor(W·P), a the picture's pixel aspect ratio
// and w × h its extent:
//   aspect factor r = 1 when |a − P| ≤ 0.01, else a/P;
//   scale s = V/(trunc(w)·a); when float(H) > float(h·s), s = H/trunc(h); |1 − s| ≤ 0.01 → 1;
//   the scaled extent (x, y, ow, oh) is the picture's scaled by (s·r, s);
//   crop = (floorf((x + ow − W)·0.5), floorf((y + oh − H)·0.5), W, H) in single precision.
struct MovieFrameFit {
    double aspectFactor = 1;
    double scale = 1;
    Rect scaledExtent;
    Rect crop;
    bool valid = false; // false for an empty picture or frame
};

MovieFrameFit movieFrameFit(const Rect& imageExtent, double imageAspectRatio, unsigned movieWidth, unsigned movieHeight,
                            double moviePixelAspectRatio);

// The picture scaled and cropped as above (expects its extent at the origin); null when the
// fit is not valid.
Image fitToMovieFrame(const Image& image, double imageAspectRatio, unsigned movieWidth, unsigned movieHeight,
                      double moviePixelAspectRatio);

} // namespace imaging
