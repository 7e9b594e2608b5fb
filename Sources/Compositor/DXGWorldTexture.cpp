/*
 * Holds the compositor's movie textures: the model's buffer class fills a B,G,R,A bitmap on the
 * processor, and this class turns it into one OpenGL rectangle texture for the views. Pixel
 * changes reach updateTexture() through the textureUpdated signal. updateTexture() picks plain,
 * keyed or inverted pixels and marks them pending. The next drawTextureInRect() then calls
 * uploadedTexture(), which makes or resizes the texture and sends the pending rows. Alpha, ratio
 * and filter changes go out to the texture observers so views redraw.
 */
#include "DXGWorldTexture.h"

#include "FWTOpenGLContext.h"

#include "BlendMode.h"
#include "Quad.h"

#include <QtDebug>

#include <cmath>

DXGWorldTexture::DXGWorldTexture(const QString& name) : FWTBufferTexture(name), DXTexture(name) {
    // New pixels (the movie drew, or the texture was cleared) go up at the next draw.
    connect(this, &FWTMovieTexture::textureUpdated, this, [this] { updateTexture(); });
    // The model sets alpha and ratio through its own interface; views hear of both.
    connect(this, &platform::Object::keyChanged, this, [this](const QString& key) {
        if (key == QLatin1String("alphaValue") || key == QLatin1String("texturePixelAspectRatio"))
            notifyTextureObservers();
    });
}

DXGWorldTexture::~DXGWorldTexture() = default;

void DXGWorldTexture::install() {
    // From then on every movie texture the model asks the factory for is of this kind; an empty
    // factory in uninstall() turns that off again.
    FWTMovieTexture::setFactory([](const QString& name) { return std::make_shared<DXGWorldTexture>(name); });
}

void DXGWorldTexture::uninstall() { FWTMovieTexture::setFactory({}); }

int32_t DXGWorldTexture::createTextureWithSize(QSizeF size, moviekit::FourCC pixelType, const QString& name,
                                               double pixelAspectRatio) {
    // A non-zero result from the buffer is passed back unchanged, and then no names or sizes are
    // set here.
    const int32_t result = FWTBufferTexture::createTextureWithSize(size, pixelType, name, pixelAspectRatio);
    if (result != 0)
        return result;
    setTextureName(name);
    // The stored size is the bitmap's real width and height, which sits in the middle of
    // setSizes() between the two requested sizes.
    const QSizeF stored(pixels().width(), pixels().height());
    setSizes(size, stored, size);
    // Set so the first draw after creation uploads, even before any updateTexture().
    m_needsUploading = true;
    return 0;
}

void DXGWorldTexture::releaseDXTexture() {
    FWTBufferTexture::releaseDXTexture();
    DXTexture::releaseDXTexture();
    m_filtered = imaging::Bitmap();
    // The flag is cleared so nothing uploads until updateTexture() marks new pixels, and
    // uploadedTexture() then makes a fresh texture.
    m_texture = platform::gl::Texture(); // deleted now, or later in its context
    m_needsUploading = false;
}

void DXGWorldTexture::setTexturePixelAspectRatio(double ratio) {
    FWTMovieTexture::setTexturePixelAspectRatio(ratio);
    notifyTextureObservers(); // also when unchanged
}

void DXGWorldTexture::setDoChromaKeying(bool on) {
    DXTexture::setDoChromaKeying(on);
    updateFilterNeedsARGBPixelType();
}

void DXGWorldTexture::setDoEdgeDetect(bool on) {
    DXTexture::setDoEdgeDetect(on);
    updateFilterNeedsARGBPixelType();
}

void DXGWorldTexture::setDoInvert(bool on) {
    DXTexture::setDoInvert(on);
    updateFilterNeedsARGBPixelType();
}

void DXGWorldTexture::updateTexture() {
    if (!isTextureOk())
        return;
    const imaging::Bitmap& source = pixels();
    m_useFiltered = false;
    // Keying takes precedence: when both keying and inverting are on, only the colour table runs.
    if (doChromaKeying() || doInvert()) {
        // The filtered copy is reallocated only when the source size changes, so equal-sized
        // frames reuse its memory.
        if (m_filtered.width() != source.width() || m_filtered.height() != source.height())
            m_filtered = imaging::Bitmap(source.width(), source.height(), imaging::PixelLayout::BGRA,
                                         imaging::Bitmap::Contents::Uninitialised);
        if (doChromaKeying()) {
            // The colour table is guarded by this lock while it is applied.
            std::lock_guard lock(chromaKeyLock());
            // If the table reports failure, m_useFiltered stays false and the plain pixels are
            // uploaded instead.
            m_useFiltered = chromaKeyTable().apply(source.data(), source.rowBytes(), imaging::PixelLayout::BGRA,
                                                   m_filtered.data(), m_filtered.rowBytes(), imaging::PixelLayout::BGRA,
                                                   source.width(), source.height());
        } else {
            for (int y = 0; y < source.height(); ++y) {
                const std::uint8_t* in = source.scanLine(y);
                std::uint8_t* out = m_filtered.scanLine(y);
                // Each channel is inverted except alpha at offset 3: a blue of 200 becomes 55, and
                // an alpha of 128 stays 128.
                for (int x = 0; x < source.width() * 4; x += 4) {
                    out[x + 0] = std::uint8_t(255 - in[x + 0]);
                    out[x + 1] = std::uint8_t(255 - in[x + 1]);
                    out[x + 2] = std::uint8_t(255 - in[x + 2]);
                    out[x + 3] = in[x + 3];
                }
            }
            m_useFiltered = true;
        }
    }
    m_needsUploading = true;
    notifyTextureObservers();
}

const imaging::Bitmap& DXGWorldTexture::pixelsToUpload() const { return m_useFiltered ? m_filtered : pixels(); }

const platform::gl::Texture* DXGWorldTexture::uploadedTexture() {
    if (!isTextureOk())
        return nullptr;
    const imaging::Bitmap& data = pixelsToUpload();
    const QSize size(data.width(), data.height());
    // A null texture or a change in size makes new storage, and that storage always needs a full
    // upload.
    if (m_texture.isNull() || m_texture.size() != size) {
        platform::Error error;
        m_texture = platform::gl::Texture::create(size, platform::gl::TextureTarget::Rectangle, &error);
        if (m_texture.isNull()) {
            qWarning("DXGWorldTexture %s: no OpenGL texture of %d×%d: %s", qPrintable(textureName()), size.width(),
                     size.height(), qPrintable(error.localizedDescription()));
            return nullptr;
        }
        m_needsUploading = true;
    }
    if (m_needsUploading) {
        // Only the used rows go to the driver, into the storage made once.
        const int usedRows = std::min(data.height(), int(std::ceil(textureUsedSize().height())));
        // After a failed upload the flag stays set, so the next draw tries again.
        if (!m_texture.upload(data, usedRows))
            return nullptr;
        m_needsUploading = false;
        ++m_uploads;
    }
    return &m_texture;
}

void DXGWorldTexture::drawTextureInRect(const QRectF& destination, const QRectF& source,
                                        const DXTextureDrawing& drawing, FWTOpenGLContext& context) {
    if (!wouldDraw(drawing))
        return;
    platform::gl::QuadRenderer* renderer = context.quadRenderer();
    const platform::gl::Texture* texture = uploadedTexture();
    if (!renderer || !texture)
        return;
    const float scale = textureScale();
    // The source rectangle is in picture units and textureScale() turns it into texels: with scale
    // 0.5, a source of 640×480 samples 320×240 texels.
    const QRectF texels(source.x() * scale, source.y() * scale, source.width() * scale, source.height() * scale);
    // The drawing's own alpha is used only when it asks to override; otherwise the texture's
    // alphaValue() is used.
    platform::gl::QuadPaint paint = platform::gl::paintForAlpha(drawing.overrideAlpha ? drawing.alpha : alphaValue());
    paint.linearFiltering = drawing.linearInterpolation;
    renderer->drawTexture(*texture, platform::gl::Quad::fromRect(destination), texels, paint);
}

std::optional<imaging::Color> DXGWorldTexture::colorAtPixel(QPointF point) const {
    if (!isTextureOk())
        return std::nullopt;
    // The coordinates are scaled to texels and cut toward zero, and the bounds test uses the used
    // size rather than the buffer's full size.
    const int x = int(point.x() * textureScale());
    const int y = int(point.y() * textureScale());
    const QSizeF used = textureUsedSize();
    if (x < 0 || y < 0 || x >= int(used.width()) || y >= int(used.height()))
        return std::nullopt;
    const std::uint8_t* p = pixels().scanLine(y) + 4 * x;
    // The bytes are read as B,G,R, so they go into the colour reversed; the alpha of the result is
    // always 1.
    return imaging::Color{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f};
}

std::optional<imaging::Color> DXGWorldTexture::calculateBestChromaKeyColor() const {
    if (!isTextureOk())
        return std::nullopt;
    const QSizeF used = textureUsedSize();
    // Only the used width and height of the buffer are searched, so any padding rows or columns
    // are left out.
    return bestKeyColorOf(pixels().data(), pixels().rowBytes(), int(used.width()), int(used.height()), false);
}
