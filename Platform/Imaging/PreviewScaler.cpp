/*
 * Implements the two-stage preview geometry. firstStage computes a crop and scale that fit the
 * picture to the movie's shape. scaleAndCrop applies that stage and then shrinks the result by an
 * adaptive modifier. The modifier, its frame counter and the cached gcd persist across calls, so
 * each frame's size depends on earlier frames' redraw rates.
 */
#include "PreviewScaler.h"

#include <algorithm>
#include <cmath>

namespace imaging {

PreviewScaler::FirstStage PreviewScaler::firstStage(const Rect& e, MovieShape movie, double par) {
    FirstStage stage;
    const float Wm = float(movie.viewWidth), Hm = float(movie.height);
    const float w0 = std::floor(float(e.width()));
    const float wd = float(std::floor(double(w0) * par));
    const float h0 = std::floor(float(e.height()));
    // The negated test also rejects NaN sizes, leaving the stage unchanged.
    if (!(Wm > 0 && Hm > 0 && wd > 0 && h0 > 0))
        return stage;
    const float rm = Wm / Hm, ri = wd / h0;
    if (rm == ri)
        return stage;
    // s ends up as the larger of Wm/wd and Hm/h0. Example: movie 2000×1000 and image 1000×1000
    // with par 1 give s = 2, a crop (0, 250, 1000, 500), and a scaled result of 2000×1000.
    float s = Wm / wd;
    if (Hm > h0 * s)
        s = Hm / h0;
    if (std::fabs(1.0f - s) <= 0.01f)
        s = 1.0f;
    const float width = float(e.width()), height = float(e.height());
    if (ri > rm) {
        const float cw = std::floor(float((double(rm) * height) / par));
        stage.crop = Rect(std::floor((width - cw) * 0.5f), 0, cw, height);
    } else {
        const float ch = std::floor(float((double(width) * par) / double(rm)));
        stage.crop = Rect(0, std::floor((height - ch) * 0.5f), width, ch);
    }
    stage.scale = s;
    stage.unchanged = false;
    return stage;
}

float PreviewScaler::widthStep(float W1, float H1) {
    const float a = W1 / H1;
    if (!(a == m_cachedAspect && W1 == m_cachedWidth)) {
        m_cachedWidth = W1;
        m_cachedAspect = a;
        int x = int(W1), y = int(H1);
        // Euclid's algorithm on the truncated sizes. x is 0 only when both sizes are 0, and the
        // divisor then falls back to 1 to avoid dividing by zero.
        while (y != 0) {
            const int t = x % y;
            x = y;
            y = t;
        }
        m_cachedDivisor = x == 0 ? 1 : x;
    }
    return float(int(W1) / m_cachedDivisor);
}

float PreviewScaler::roundToStep(float tw, float k) const {
    const int step = int(k);
    // A width below one step is kept as is. Example: tw = 500 and k = 16 give 500 − 4 = 496.
    if (step > 0 && tw >= k && int(tw) % step != 0)
        tw = tw - float(int(tw) % step);
    return tw;
}

Image PreviewScaler::scaleAndCrop(const Image& image, std::optional<MovieShape> movie, double par, bool shouldAdjust,
                                  const std::function<float()>& redrawRate) {
    if (image.isNull() || !movie)
        return image;
    const Rect e = image.extent();
    const FirstStage first = firstStage(e, *movie, par);
    const float w0 = std::floor(float(e.width()));
    const float wd = float(std::floor(double(w0) * par));
    // firstStage also reports an unchanged stage when aspects match. This repeated check tells
    // invalid input, which skips stage 2, apart from matching input.
    if (!(movie->viewWidth > 0 && movie->height > 0 && wd > 0 && std::floor(float(e.height())) > 0))
        return image;

    Image fitted = image;
    if (!first.unchanged)
        fitted = image.cropped(first.crop)
                     .withOriginAtZero()
                     .transformed(AffineTransform::scale(first.scale, first.scale))
                     .withOriginAtZero();

    const Rect fe = fitted.extent();
    const float W1 = std::round(float(fe.width())), H1 = std::round(float(fe.height()));
    // The stage-1 size is recorded first, so the early returns below report it.
    m_lastWidth = float(fe.width());
    m_lastHeight = float(fe.height());
    if (!(W1 > 0 && H1 > 0 && int(W1) > 0 && int(H1) > 0))
        return fitted;

    // Continuing the example, W1 = 2000 gives f = 0.5 and, with m = 1, c = 0.5. Then k = 2000/1000
    // = 2, tw = 1000 and th = 500. The lift test fails (204800 < 500000), so the result is
    // 1000×500.
    const float f = w0 / W1;
    m_scaleFactor = f;
    recalculateDownScaleModifier(shouldAdjust, redrawRate);
    float c = m_modifier * f;
    if (c >= 1.0f) {
        m_modifiedScaleFactor = c;
        return fitted;
    }
    const float a = W1 / H1;
    const float k = widthStep(W1, H1);
    float tw = roundToStep(std::floor(W1 * c), k);
    float th = tw / a;

    const float L = std::min(640.0f, float(movie->viewWidth));
    // (L·L/a)·a is L·L up to rounding, so minimum is about L.
    const float minimum = std::sqrt(L * L / a * a);
    if (L * L / a > tw * th && minimum > tw) {
        const float lifted = minimum / (float(int(W1)) * f);
        // The lifted modifier persists, so the next frame's step starts from it.
        m_modifier = lifted;
        c = std::min(f, f * lifted);
        tw = roundToStep(std::floor(W1 * c), k);
        th = tw / a;
    }
    m_lastWidth = tw;
    m_lastHeight = th;
    m_modifiedScaleFactor = c;
    // Scale factors divide by the exact stage-1 extent rather than the rounded W1, H1.
    return fitted.transformed(AffineTransform::scale(tw / fe.width(), th / fe.height())).withOriginAtZero();
}

void PreviewScaler::recalculateDownScaleModifier(bool shouldAdjust, const std::function<float()>& redrawRate) {
    if (!shouldAdjust) {
        m_modifier = 1.0f;
        return;
    }
    // The first adapting frame starts at 0.25 without reading redrawRate.
    if (m_frames == 0) {
        m_frames = 1;
        m_modifier = 0.25f;
        return;
    }
    // An empty redrawRate reads as 0, which is below the default threshold of 50 and so counts as
    // slow.
    const float r = redrawRate ? redrawRate() : 0.0f;
    m_currentRedrawRate = r;
    if (m_tuning.minimumDownscaleRedrawRate > r) {
        float next = m_modifier - m_tuning.downscaleModifierStepWidth;
        if (next < m_tuning.minimumDownscaleModifier)
            next = m_tuning.minimumDownscaleModifier;
        // At the floor the modifier stays put and frames keep counting.
        if (next == m_modifier) {
            ++m_frames;
        } else {
            m_modifier = next;
            m_frames = 1;
        }
        return;
    }
    // Example: m = 0.25, a rate of 60 and 21 frames (more than 20) give m = 0.30, and the counter
    // restarts at 1.
    if (float(m_frames) > m_tuning.minimumUpscaleFrameCount) {
        const float next = std::min(1.0f, m_modifier + m_tuning.upscaleModifierStepWidth);
        if (next > m_modifier) {
            m_modifier = next;
            m_frames = 1;
            return;
        }
    }
    ++m_frames;
}

void PreviewScaler::reset() {
    m_frames = 0;
    m_modifier = 1.0f;
    m_cachedDivisor = 1;
}

} // namespace imaging
