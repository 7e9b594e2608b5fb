/*
 * Forwards each frame, texture update and pixel aspect ratio both to the base preview texture and
 * to an owned DX preview texture, so the two stay in step. The DX texture's aspect ratio is set
 * only on the main thread. averageRedrawsPerSecond reports the DX texture's rate, with a fallback
 * before it has one.
 */
#include "FWTCompositorPreviewTexture.h"

#include "DXPreviewTexture.h"

#include "Dispatch.h"

FWTCompositorPreviewTexture::FWTCompositorPreviewTexture(const QString& name)
    : FWTCapturePreviewTexture(name), m_texture(std::make_unique<DXPreviewTexture>(name)) {}

FWTCompositorPreviewTexture::~FWTCompositorPreviewTexture() = default;

void FWTCompositorPreviewTexture::setVideoFrame(const imaging::Image& image) {
    FWTCapturePreviewTexture::setVideoFrame(image);
    m_texture->setVideoFrame(image);
}

void FWTCompositorPreviewTexture::setPlainVideoFrame(const imaging::Image& image) {
    FWTCapturePreviewTexture::setPlainVideoFrame(image);
    m_texture->setPlainVideoFrame(image);
}

void FWTCompositorPreviewTexture::updateTexture() {
    FWTCapturePreviewTexture::updateTexture();
    m_texture->updateTexture(); // its observers hear of it on the main thread
}

void FWTCompositorPreviewTexture::setTexturePixelAspectRatio(double ratio) {
    FWTCapturePreviewTexture::setTexturePixelAspectRatio(ratio);
    // Off the main thread the base texture takes the ratio at once, and the DX texture takes it
    // later, when the main thread runs the posted block.
    if (platform::isMainThread())
        m_texture->setTexturePixelAspectRatio(ratio);
    else
        platform::dispatchMain(this, [this, ratio] { m_texture->setTexturePixelAspectRatio(ratio); });
}

float FWTCompositorPreviewTexture::averageRedrawsPerSecond() const {
    // Until the compositor has drawn, nothing slows the preview down.
    const float rate = m_texture->averageRedrawsPerSecond();
    // A rate of 0 (nothing drawn yet) reports 60, while a measured 24.5 is passed through
    // unchanged.
    return rate > 0 ? rate : 60.0f;
}
