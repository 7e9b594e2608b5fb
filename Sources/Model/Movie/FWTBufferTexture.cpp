/*
 * Keeps a movie texture as a B,G,R,A bitmap in memory. createTextureWithSize makes the bitmap,
 * installMovieDrawing attaches a movie, and moviesTask renders the movie's current time into the
 * bitmap and emits textureUpdated. isTextureOk is true only while the bitmap exists, so each
 * drawing call does nothing before a successful create or after releaseDXTexture.
 */
#include "FWTBufferTexture.h"

#include "Movie.h"

#include <cmath>

FWTBufferTexture::FWTBufferTexture(const QString& name) : FWTMovieTexture(name) {}

int32_t FWTBufferTexture::createTextureWithSize(QSizeF size, moviekit::FourCC pixelType, const QString& name,
                                                double pixelAspectRatio) {
    // Fractional sizes round up, so 639.2 × 480 gives a 640 × 480 bitmap.
    const int width = int(std::ceil(size.width()));
    const int height = int(std::ceil(size.height()));
    if (width <= 0 || height <= 0 || pixelType != moviekit::fourCC("BGRA"))
        return moviekit::Result::ParameterError;
    // Detaches any movie and drops the old bitmap before the new one is made.
    releaseDXTexture();
    setName(name);
    m_pixels = imaging::Bitmap(width, height, imaging::PixelLayout::BGRA);
    setTexturePixelAspectRatio(pixelAspectRatio);
    return 0;
}

void FWTBufferTexture::installMovieDrawing(moviekit::Movie* movie, bool forceMovieUpdate) {
    if (!isTextureOk())
        return;
    // Re-installing the same movie keeps its renderer state.
    if (movie != m_textureMovie)
        setTextureMovie(movie);
    if (forceMovieUpdate)
        moviesTask();
}

void FWTBufferTexture::removeMovieDrawing() {
    if (!m_textureMovie)
        return;
    setTextureMovie(nullptr);
    clearTexture();
}

void FWTBufferTexture::setTextureMovie(moviekit::Movie* movie) {
    if (movie == m_textureMovie)
        return;
    // The decoders belong to the old movie's media, which may go away with it.
    m_renderer.reset();
    FWTMovieTexture::setTextureMovie(movie);
}

void FWTBufferTexture::moviesTask() {
    if (!m_textureMovie || !isTextureOk())
        return;
    moviekit::ResultCode error = moviekit::Result::NoError;
    imaging::Bitmap frame =
        m_renderer.renderMovie(*m_textureMovie, m_textureMovie->currentTime(),
                               QSize(m_pixels.width(), m_pixels.height()), imaging::PixelLayout::BGRA, &error);
    // A failed or empty render comes back null and the bitmap keeps its size; otherwise the frame,
    // asked for at the bitmap's size, replaces it.
    if (frame.isNull())
        m_pixels.fill({0, 0, 0, 0}); // nothing to show there: transparent, as uncovered areas are
    else
        m_pixels = std::move(frame);
    // Counts every draw, including ones that found nothing.
    ++m_drawCount;
    emit textureUpdated();
}

void FWTBufferTexture::clearTexture() {
    if (!isTextureOk())
        return;
    clearTextureNoUpdate();
    emit textureUpdated();
}

// Same as clearTexture but without the textureUpdated signal.
void FWTBufferTexture::clearTextureNoUpdate() {
    if (isTextureOk())
        m_pixels.fill({0, 0, 0, 0});
}

void FWTBufferTexture::releaseDXTexture() {
    // Detaching first also resets the renderer; afterwards isTextureOk is false.
    setTextureMovie(nullptr);
    m_pixels = imaging::Bitmap();
}
