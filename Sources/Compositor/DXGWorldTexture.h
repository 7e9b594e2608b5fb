#pragma once
// The movie textures the compositor draws: the project movie's frame ("Movie"), the
// background and foreground composites and each visual track's shadow movie. The movie draws
// its current time into a B,G,R,A buffer on the processor (the model's FWTBufferTexture does
// that part); the texture keeps one OpenGL texture of the buffer's size and uploads the new
// pixels when a view next draws it (sub-image update into the same storage, never a new
// texture per frame). On the way it can key out a colour through the colour table or invert
// the picture.
//
// Main thread only: movies draw there, and views upload there with their context current.
#include "DXTexture.h"
#include "FWTBufferTexture.h"

#include "Texture.h"

class DXGWorldTexture : public FWTBufferTexture, public DXTexture {
    Q_OBJECT
public:
    explicit DXGWorldTexture(const QString& name);
    ~DXGWorldTexture() override;

    // Makes FWTMovieTexture::setFactory() hand out these textures (the program does this at
    // start); uninstall() restores the model's processor-only textures.
    static void install();
    static void uninstall();

    bool isTextureOk() const override { return FWTBufferTexture::isTextureOk(); }
    int32_t createTextureWithSize(QSizeF size, moviekit::FourCC pixelType, const QString& name,
                                  double pixelAspectRatio) override;
    void releaseDXTexture() override;
    void clearTexture() override { FWTBufferTexture::clearTexture(); }
    void clearTextureNoUpdate() override { FWTBufferTexture::clearTextureNoUpdate(); }
    // Chooses the pixels of the next upload (keyed, inverted or plain) and tells the observers.
    void updateTexture() override;

    float alphaValue() const override { return FWTMovieTexture::alphaValue(); }
    void setAlphaValue(float alpha) override { FWTMovieTexture::setAlphaValue(alpha); }
    double texturePixelAspectRatio() const override { return FWTMovieTexture::texturePixelAspectRatio(); }
    void setTexturePixelAspectRatio(double ratio) override;
    void setDoChromaKeying(bool on) override;
    void setDoEdgeDetect(bool on) override;
    void setDoInvert(bool on) override;

    std::optional<imaging::Color> colorAtPixel(QPointF point) const override;
    std::optional<imaging::Color> calculateBestChromaKeyColor() const override;
    void drawTextureInRect(const QRectF& destination, const QRectF& source, const DXTextureDrawing& drawing,
                           FWTOpenGLContext& context) override;

    bool needsUploading() const { return m_needsUploading; }
    // The texture of the current pixels (after the pending upload), null while not ok.
    const platform::gl::Texture* uploadedTexture();
    int uploadCount() const { return m_uploads; }

private:
    const imaging::Bitmap& pixelsToUpload() const;

    platform::gl::Texture m_texture;
    imaging::Bitmap m_filtered; // the keyed or inverted copy, reused
    bool m_useFiltered = false;
    bool m_needsUploading = false;
    int m_uploads = 0;
};
