#pragma once

#include "Image.h"
#include "Rect.h"

#include <functional>
#include <optional>

namespace imaging {

// The live preview's geometry: fits a device picture to the movie's displayed shape, then
// lowers its resolution while the preview redraws slowly and raises it again when it is fast.
// One scaler per capture source; not thread-safe (the source's lock guards it).
//
// Stage 1 (single precision unless stated): Wm = the movie's displayed width, Hm its height;
// w0 = floor(image width), wd = floor(w0·par) (double), h0 = floor(image height). Unless all
// four are positive the image passes unchanged. When Wm/Hm = wd/h0 exactly there is no crop
// or scale. Otherwise s = Wm/wd, or Hm/h0 when Hm > h0·s, and 1 within 1 %; the centred crop is
// cw = floor(rm·height/par) wide (picture wider than the movie) or ch = floor(width·par/rm)
// high, offset floor((size − c)·0.5); then crop, origin to 0, scale (s, s).
//
// Stage 2: W1, H1 = the rounded stage-1 size; f = w0/W1 (the scale factor); the modifier m is
// recalculated; c = m·f. c ≥ 1 keeps stage 1. Else a = W1/H1, k = int(W1)/gcd(W1, H1) (cached
// per width and aspect), tw = floor(W1·c) lowered to a multiple of k when tw ≥ k, th = tw/a;
// with L = min(640, Wm), a target narrower than L lifts m to L/(int(W1)·f) and recomputes c, tw
// and th; the picture is scaled to tw × th.
class PreviewScaler {
public:
    struct Tuning {
        float minimumDownscaleModifier = 0.25f;
        float minimumUpscaleFrameCount = 20;
        float minimumDownscaleRedrawRate = 50;
        float downscaleModifierStepWidth = 0.05f;
        float upscaleModifierStepWidth = 0.05f;
    };

    // The movie's displayed width (width × pixel aspect ratio, floored) and its height.
    struct MovieShape {
        unsigned viewWidth = 0;
        unsigned height = 0;
    };

    // The crop and scale of stage 1, for an image at the origin.
    struct FirstStage {
        bool unchanged = true; // no crop, no scale
        Rect crop;
        float scale = 1;
    };
    static FirstStage firstStage(const Rect& imageExtent, MovieShape movie, double devicePixelAspectRatio);

    // Both stages. No movie: the image unchanged and nothing updated. shouldAdjust says whether
    // the source adapts its preview; redrawRate is read only when the modifier needs it.
    Image scaleAndCrop(const Image& image, std::optional<MovieShape> movie, double devicePixelAspectRatio,
                       bool shouldAdjust, const std::function<float()>& redrawRate);

    // One step of the modifier (called by scaleAndCrop for each preview frame).
    void recalculateDownScaleModifier(bool shouldAdjust, const std::function<float()>& redrawRate);
    // Frames counter 0, m = 1, cached divisor 1: the next adapting frame starts at m = 0.25.
    void reset();

    float modifier() const { return m_modifier; }
    void setModifier(float m) { m_modifier = m; }
    unsigned framesUsingCurrentModifier() const { return m_frames; }
    void setFramesUsingCurrentModifier(unsigned frames) { m_frames = frames; }
    float scaleFactor() const { return m_scaleFactor; }
    float modifiedScaleFactor() const { return m_modifiedScaleFactor; }
    float currentRedrawRate() const { return m_currentRedrawRate; }
    Tuning& tuning() { return m_tuning; }
    const Tuning& tuning() const { return m_tuning; }

    // The size stage 2 chose for the last frame (tw × th), or the stage-1 size when it kept it.
    float lastTargetWidth() const { return m_lastWidth; }
    float lastTargetHeight() const { return m_lastHeight; }

private:
    float widthStep(float W1, float H1);
    float roundToStep(float tw, float k) const;

    Tuning m_tuning;
    float m_modifier = 1.0f;
    unsigned m_frames = 0;
    float m_scaleFactor = 0;
    float m_modifiedScaleFactor = 0;
    float m_currentRedrawRate = 1.0f;
    float m_cachedAspect = 0;
    float m_cachedWidth = 0;
    int m_cachedDivisor = 1;
    float m_lastWidth = 0;
    float m_lastHeight = 0;
};

} // namespace imaging
