/*
 * Works out the scale, aspect correction and centred crop that make a picture cover a movie frame,
 * then applies them as a Lanczos scale followed by a crop.
 */
#include "MovieFrameFit.h"

#include "ImageFilters.h"

#include <cmath>

namespace imaging {

MovieFrameFit movieFrameFit(const Rect& e, double a, unsigned W, unsigned H, double P) {
    MovieFrameFit fit;
    const double w = std::trunc(e.width()), h = std::trunc(e.height());
    if (e.isEmpty() || e.isInfinite() || w <= 0 || h <= 0 || W == 0 || H == 0 || !(a > 0) || !(P > 0))
        return fit;
    // Ratios within 0.01 count as equal, which avoids a needless horizontal resample.
    fit.aspectFactor = std::abs(a - P) <= 0.01 ? 1.0 : a / P;
    const double V = std::floor(double(W) * P);
    double s = V / (w * a);
    // The comparison runs in single precision. If fitting the frame's displayed width leaves the
    // picture shorter than H, the height decides the scale instead.
    if (float(H) > float(e.height() * s))
        s = double(H) / h;
    // A scale within 1% of 1 is snapped to 1, so no resampling happens.
    if (std::abs(1.0 - s) <= 0.01)
        s = 1.0;
    fit.scale = s;
    fit.scaledExtent = AffineTransform::scale(s * fit.aspectFactor, s).mapRect(e);
    const Rect& o = fit.scaledExtent;
    // This centres the window. For example, a scaled x of 0 and width 1930 with W = 1920 gives
    // floor(5) = 5.
    const float cx = std::floor((float(o.x()) + float(o.width()) - float(W)) * 0.5f);
    const float cy = std::floor((float(o.y()) + float(o.height()) - float(H)) * 0.5f);
    fit.crop = Rect(cx, cy, W, H);
    fit.valid = true;
    return fit;
}

Image fitToMovieFrame(const Image& image, double a, unsigned W, unsigned H, double P) {
    if (image.isNull())
        return {};
    const MovieFrameFit fit = movieFrameFit(image.extent(), a, W, H, P);
    if (!fit.valid)
        return {};
    // The crop is in scaled coordinates, so the scale must come first.
    return lanczosScale(image, fit.scale, fit.aspectFactor).cropped(fit.crop);
}

} // namespace imaging
