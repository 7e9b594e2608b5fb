/*
 * Evaluates the scene's visibility rules as pure functions of the drawn state and the layers. The
 * live picture's alpha depends on the two blinking rules: while a stored frame blinks, the alpha
 * switches between the blend and zero.
 */
#include "FWTCompositorScene.h"

namespace FWTCompositorRules {

bool hasMovieFrame(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    return l.hasMovie && l.movieTexture && s.hasStopMotionMovieFrames && s.movieFrameView >= 1;
}

bool isMovieVisible(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    return hasMovieFrame(s, l) && (s.previewBlend < 1.0f || s.isPreviewHidden);
}

bool isMovieVisibleByBlinking(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    return hasMovieFrame(s, l) && s.isBlinkingRunning;
}

bool isPreviewVisible(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    return l.previewTexture && s.previewBlend > 0.0f && !s.isBlinkingRunning;
}

bool isPreviewVisibleByBlinking(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    return l.previewTexture && s.isBlinkingRunning && s.blinkingState;
}

float previewBlendAlpha(const FWTCompositorState& s, const FWTCompositorLayers& l) {
    float a = s.previewBlend;
    // During blinking with the blend at zero over a stored frame, the live-picture phase still
    // shows the picture fully. For example, blend 0, frame view 3 and phase on give 1.
    if (isPreviewVisibleByBlinking(s, l) && a <= 0.0f && s.movieFrameView >= 1)
        a = 1.0f;
    if (isMovieVisibleByBlinking(s, l))
        return s.blinkingState ? a : 0.0f;
    return a;
}

} // namespace FWTCompositorRules
