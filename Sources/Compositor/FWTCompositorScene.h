#pragma once
// What one drawing of the compositor is made of: the view's drawn state (blend, blinking,
// hidden live picture, colour picking, overlays) and the layers it draws but does not own
// (the movie's frame, background, foreground and cue-video textures, the selected source's
// live picture, the overlay generators). The visibility rules are pure functions of both.
#include "FWTFramingOverlays.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class DXTexture;
class DXCVTexture;
class FWTQuartzCompositionTextureGenerator;

struct FWTCompositorState {
    float previewBlend = 1.0f;
    bool isPreviewHidden = false;
    bool isBlinkingRunning = false;
    bool blinkingState = false; // true: the live-picture phase
    bool markPreviewWhenBlinking = false;
    QPointF blinkingIndicatorPoint{25, 25}; // view points from the top-left
    int mouseOperation = 0;
    bool isSelectingChromaKeyColorMode = false;
    bool isCueVideoTrackVisible = false;
    bool hasStopMotionMovieFrames = false;
    int movieFrameView = 0;
    bool isInterpolationLinear = true;
    int currentOrientation = 0;
    bool drawTiltShiftSettingsOverlay = false;
    bool drawRemoteCamSettingsOverlay = false;
    FWTFramingOverlaySettings overlays;
    double backingScale = 1.0; // device pixels per view point
};

struct FWTCompositorLayers {
    bool hasMovie = false; // a movie with its project movie
    DXTexture* movieTexture = nullptr;
    // The movie texture is drawn as an opaque copy (onion skins in a mode other than the
    // straight-alpha blend).
    bool movieOpaqueCopy = false;
    DXCVTexture* previewTexture = nullptr;
    DXTexture* backgroundTexture = nullptr;
    DXTexture* foregroundTexture = nullptr;
    DXTexture* cueVideoTexture = nullptr;
    float cueVideoAlpha = 1.0f;
    QSizeF movieSize;     // frame size in movie pixels
    QSizeF movieViewSize; // display size (pixel aspect ratio applied to the width)
    FWTQuartzCompositionTextureGenerator* tiltShiftGenerator = nullptr;
    FWTQuartzCompositionTextureGenerator* remoteCamGenerator = nullptr;
};

// The visibility rules.
namespace FWTCompositorRules {
// A movie with a texture, frames, and a stored frame shown.
bool hasMovieFrame(const FWTCompositorState& s, const FWTCompositorLayers& l);
bool isMovieVisible(const FWTCompositorState& s, const FWTCompositorLayers& l);
bool isMovieVisibleByBlinking(const FWTCompositorState& s, const FWTCompositorLayers& l);
bool isPreviewVisible(const FWTCompositorState& s, const FWTCompositorLayers& l);
bool isPreviewVisibleByBlinking(const FWTCompositorState& s, const FWTCompositorLayers& l);
float previewBlendAlpha(const FWTCompositorState& s, const FWTCompositorLayers& l);
} // namespace FWTCompositorRules
