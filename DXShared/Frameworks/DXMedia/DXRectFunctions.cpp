/*
 * Aspect-fit and aspect-fill rectangles built from one shared fitting helper. fittedSize picks the
 * scaled size, fit adds centring, the target origin and optional flooring, and the three public
 * fitting functions differ only in the target origin and the flooring. The covering function does
 * its own integer arithmetic.
 */
#include "DXRectFunctions.h"

#include <cmath>

namespace {

// Fitted size of (w, h) inside (W, H): the height at full target width, rounded; when that is
// too tall, the width at full target height instead.
bool fittedSize(float w, float h, float W, float H, float* fw, float* fh) {
    // Written with negation so that NaN sizes are refused along with zero and negative ones.
    if (!(w > 0.0f) || !(h > 0.0f))
        return false;
    // Example: 400 × 300 into 200 × 200 gives t = round(0.5 · 300) = 150, which fits, so 200 ×
    // 150. For 300 × 400, t = round(266.67) = 267 > 200, so the width becomes round(300 · 0.5) =
    // 150 and the size 150 × 200.
    const float t = std::roundf(W / w * h);
    if (t > H) {
        *fw = std::roundf(w * (H / h));
        *fh = H;
    } else {
        *fw = W;
        *fh = t;
    }
    return true;
}

QRectF fit(QSizeF size, QRectF target, bool centered, bool integral) {
    const float W = float(target.width()), H = float(target.height());
    const float ox = float(target.x()), oy = float(target.y());
    float fw = 0, fh = 0;
    if (!fittedSize(float(size.width()), float(size.height()), W, H, &fw, &fh))
        return QRectF(ox, oy, 0, 0);
    float x = 0, y = 0;
    // Centring splits the unused space equally; for 200 × 150 in 200 × 200, y = 25.
    if (centered) {
        x = (W - fw) * 0.5f;
        y = (H - fh) * 0.5f;
    }
    x += ox;
    y += oy;
    // Flooring happens after the origin is added, so a fractional target origin is floored too.
    if (integral)
        return QRectF(std::floor(x), std::floor(y), std::floor(fw), std::floor(fh));
    return QRectF(x, y, fw, fh);
}

} // namespace

QRectF DXNSRectBySizeFittingSize(QSizeF size, QSizeF target, bool centered) {
    return fit(size, QRectF(QPointF(0, 0), target), centered, true);
}

QRectF DXNSRectByRectFittingInRect(QRectF rect, QRectF target, bool centered) {
    return fit(rect.size(), target, centered, true);
}

QRectF DXNSRectByRectFittingNonIntegralInRect(QRectF rect, QRectF target, bool centered) {
    return fit(rect.size(), target, centered, false);
}

QRectF DXNSRectBySizeCoveringSize(QSizeF size, QSizeF target, bool centered) {
    // Target and source sizes are truncated to whole pixels first, so a source of 0.9 × 4 counts
    // as width 0 and gives an empty rectangle at (0, 0).
    const int W = int(target.width()), H = int(target.height());
    const int w = int(size.width()), h = int(size.height());
    if (w <= 0 || h <= 0)
        return QRectF(0, 0, 0, 0);
    const int t = int(std::truncf(float(W) / float(w) * float(h)));
    int coverW = W, coverH = t;
    // Example: 400 × 300 covering 200 × 200 gives t = 150 < 200, so coverW = trunc(400 · 0.6667) =
    // 266 and coverH = 200. Centred, x = trunc(66 · 0.5) = 33 and y = 0; the offset is positive,
    // not the negative origin of the covering rectangle.
    if (t < H) {
        coverW = int(std::truncf(float(w) * (float(H) / float(h))));
        coverH = H;
    }
    int x = 0, y = 0;
    if (centered) {
        x = int(std::truncf(float(coverW - W) * 0.5f));
        y = int(std::truncf(float(coverH - H) * 0.5f));
    }
    return QRectF(x, y, coverW, coverH);
}
