#pragma once
// A source's preview texture in the program: the frames a source hands over go into the
// compositor's live-preview texture (with the capture filter chain), which the compositor
// draws and the capture track filters captured frames through.
#include "FWTCapturePreviewTexture.h"

#include <memory>

class DXPreviewTexture;

class FWTCompositorPreviewTexture : public FWTCapturePreviewTexture {
    Q_OBJECT
public:
    explicit FWTCompositorPreviewTexture(const QString& name);
    ~FWTCompositorPreviewTexture() override;

    void setVideoFrame(const imaging::Image& image) override;
    void setPlainVideoFrame(const imaging::Image& image) override;
    void updateTexture() override;
    void setTexturePixelAspectRatio(double ratio) override;
    float averageRedrawsPerSecond() const override;

    DXPreviewTexture* dxTexture() const { return m_texture.get(); }

private:
    std::unique_ptr<DXPreviewTexture> m_texture;
};
