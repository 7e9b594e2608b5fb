/*
 * Gives the panels a narrow chroma-keying interface over the capture source's preview texture.
 * Each call is forwarded to the wrapped DXTexture, which the wrapper only points to. When there is
 * no window, no capture source controller or no DXTexture preview, the factories return nullptr.
 */
#include "FWTChromaKeyTexture.h"

#include "DXTexture.h"
#include "FWTMovieDocumentWindowController.h"

namespace {

class TextureKey : public FWTChromaKeyTexture {
public:
    explicit TextureKey(DXTexture* texture) : m_texture(texture) {}
    std::optional<imaging::Color> calculateBestChromaKeyColor() const override {
        return m_texture->calculateBestChromaKeyColor();
    }
    void setChromaKeyColor(const imaging::Color& color) override { m_texture->setChromaKeyColor(color); }
    void setChromaKeyingRange(int range) override { m_texture->setChromaKeyingRange(range); }
    void setChromaKeyingFeather(int feather) override { m_texture->setChromaKeyingFeather(feather); }
    void setDoChromaKeying(bool on) override { m_texture->setDoChromaKeying(on); }

private:
    // The texture is not owned, so it must outlive the wrapper.
    DXTexture* m_texture;
};

} // namespace

std::unique_ptr<FWTChromaKeyTexture> FWTChromaKeyTexture::forTexture(DXTexture* texture) {
    return texture ? std::make_unique<TextureKey>(texture) : nullptr;
}

std::unique_ptr<FWTChromaKeyTexture>
FWTChromaKeyTexture::forWindow(FWTMovieDocumentWindowController* windowController) {
    FWTCaptureSourceControllerInterface* sources =
        windowController ? windowController->captureSourceController() : nullptr;
    // dynamic_cast yields null when the preview is not a DXTexture, and forTexture then returns
    // nullptr.
    return forTexture(sources ? dynamic_cast<DXTexture*>(sources->previewTexture()) : nullptr);
}
