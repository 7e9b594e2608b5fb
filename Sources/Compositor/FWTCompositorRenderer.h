#pragma once
// Draws the compositor into whatever framebuffer is bound: the checkerboard, the stored frame,
// the live picture blended over it (through an off-screen buffer when background or
// foreground media are shown), the blinking indicator, the cue video, the framing overlays and
// the two settings overlays, in that order and by the visibility rules of FWTCompositorScene.
// The compositor view draws through it; tests draw through it off-screen.
//
// GL objects (the off-screen buffer, the indicator) belong to the context current at the
// first draw: use one renderer per context.
#include "DXCheckerboardTexture.h"
#include "DXOpenGLPBuffer.h"
#include "FWTCompositorScene.h"

#include "Texture.h"

#include <memory>
#include <vector>

class FWTOpenGLContext;

class FWTCompositorRenderer {
public:
    enum class Layer {
        Checkerboard,
        PickingPreview,
        Movie,
        CompositedPreview,
        Preview,
        BlinkingIndicator,
        CueVideo,
        FramingOverlays,
        TiltShiftOverlay,
        RemoteCamOverlay,
    };

    FWTCompositorRenderer();
    ~FWTCompositorRenderer();

    // Draws into the movie rectangle r (backing pixels of the current projection, y down) and
    // answers the layers drawn, in order.
    std::vector<Layer> draw(const QRectF& r, const FWTCompositorState& state, const FWTCompositorLayers& layers,
                            FWTOpenGLContext& context);

    // The buffer of the composited live picture (made on first use, remade when the movie
    // size changes); null before.
    const DXOpenGLPBuffer* previewPBuffer() const { return m_previewPBuffer.get(); }

private:
    bool drawCompositedPreview(const QRectF& r, float alpha, const FWTCompositorState& state,
                               const FWTCompositorLayers& layers, FWTOpenGLContext& context);
    bool drawPreview(const QRectF& r, float alpha, bool processed, const FWTCompositorState& state,
                     const FWTCompositorLayers& layers, FWTOpenGLContext& context);
    bool drawBlinkingIndicator(const FWTCompositorState& state, FWTOpenGLContext& context);
    bool drawGenerator(FWTQuartzCompositionTextureGenerator* generator, const QRectF& r, float alpha,
                       const FWTCompositorState& state, const FWTCompositorLayers& layers, FWTOpenGLContext& context);

    DXCheckerboardTexture m_checkerboard;
    std::unique_ptr<DXOpenGLPBuffer> m_previewPBuffer;
    platform::gl::Texture m_indicator;
    int m_indicatorDiameter = 0;
};
