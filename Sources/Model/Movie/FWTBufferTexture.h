#pragma once
// The movie texture kept on the processor: a B,G,R,A buffer of the texture's size into which
// the drawing movie renders its current time. It is what the model uses until the compositor
// installs its OpenGL textures, and what tests read pixels from.
#include "FWTMovieTexture.h"

#include "Bitmap.h"
#include "FrameRenderer.h"

class FWTBufferTexture : public FWTMovieTexture {
    Q_OBJECT
public:
    explicit FWTBufferTexture(const QString& name);

    bool isTextureOk() const override { return !m_pixels.isNull(); }
    int32_t createTextureWithSize(QSizeF size, moviekit::FourCC pixelType, const QString& name,
                                  double pixelAspectRatio) override;
    void installMovieDrawing(moviekit::Movie* movie, bool forceMovieUpdate) override;
    void removeMovieDrawing() override;
    void setTextureMovie(moviekit::Movie* movie) override;
    void moviesTask() override;
    void clearTexture() override;
    void clearTextureNoUpdate() override;
    void releaseDXTexture() override;

    // The pixels (B,G,R,A, straight alpha; transparent where the movie shows nothing).
    const imaging::Bitmap& pixels() const { return m_pixels; }
    // How many times the movie has drawn (a draw that finds nothing to show counts too).
    int drawCount() const { return m_drawCount; }

private:
    imaging::Bitmap m_pixels;
    moviekit::FrameRenderer m_renderer;
    int m_drawCount = 0;
};
