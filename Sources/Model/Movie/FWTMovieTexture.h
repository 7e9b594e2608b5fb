#pragma once
// A picture that a movie draws into: the project movie's frame, the composite background and
// foreground movies, and each visual track's shadow movie each have one, named after what it
// shows ("Movie", "BackgroundTracks", "ForegroundTracks", or the track's role). The
// compositor draws these pictures; views observe them and redraw on textureUpdated().
//
// The model only needs the operations below. The default implementation (textureWithName()
// without an installed factory) keeps the pixels in a 32-bit B,G,R,A buffer on the processor;
// the compositor installs a factory that makes textures with OpenGL storage behind the same
// operations.
#include "FourCC.h"
#include "MovieTypes.h"
#include "Object.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

namespace moviekit {
class Movie;
}

class FWTMovieTexture : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(double texturePixelAspectRatio READ texturePixelAspectRatio WRITE setTexturePixelAspectRatio)
    Q_PROPERTY(float alphaValue READ alphaValue WRITE setAlphaValue)

public:
    using Factory = std::function<std::shared_ptr<FWTMovieTexture>(const QString& name)>;

    // A texture with that name and no storage yet (isTextureOk() answers false).
    static std::shared_ptr<FWTMovieTexture> textureWithName(const QString& name);
    // Installs the maker of textures (the compositor's); an empty one restores the default.
    static void setFactory(Factory factory);

    ~FWTMovieTexture() override;

    QString name() const { return m_name; }

    // True once the texture has storage.
    virtual bool isTextureOk() const = 0;
    // Creates the storage: `size` in pixels, a four-character pixel format (callers pass
    // 'BGRA'), the name, and the ratio with which views draw it. 0 or an error code.
    virtual int32_t createTextureWithSize(QSizeF size, moviekit::FourCC pixelType, const QString& name,
                                          double pixelAspectRatio) = 0;
    // Only when the texture is ready: the movie now draws into it (its box fitted into the
    // texture), replacing a different movie that drew before; forceMovieUpdate draws at once.
    virtual void installMovieDrawing(moviekit::Movie* movie, bool forceMovieUpdate) = 0;
    // The movie that drew into the texture stops doing so, and the texture is cleared.
    virtual void removeMovieDrawing() = 0;
    moviekit::Movie* textureMovie() const { return m_textureMovie; }
    // Sets the drawing movie without drawing; none detaches the previous one.
    virtual void setTextureMovie(moviekit::Movie* movie);
    // The movie draws its current time into the texture (the toolbox's movie task for a movie
    // with a drawing destination). Nothing without a movie or storage.
    virtual void moviesTask() = 0;
    // Clears the pixels, uploads them and tells the observers (when ready).
    virtual void clearTexture() = 0;
    // Clears the pixels of the drawing buffer only: no upload, no observers.
    virtual void clearTextureNoUpdate() = 0;
    // Detaches the movie and frees the storage; the object stays usable for a later
    // createTextureWithSize().
    virtual void releaseDXTexture() = 0;

    double texturePixelAspectRatio() const { return m_pixelAspectRatio; }
    void setTexturePixelAspectRatio(double ratio) {
        setKeyValue(QStringLiteral("texturePixelAspectRatio"), m_pixelAspectRatio, ratio);
    }
    // The alpha with which the compositor draws the texture (0 … 1).
    float alphaValue() const { return m_alphaValue; }
    void setAlphaValue(float alpha) { setKeyValue(QStringLiteral("alphaValue"), m_alphaValue, alpha); }

signals:
    // New pixels are in the texture (on the thread that drew them: the main thread).
    void textureUpdated();

protected:
    explicit FWTMovieTexture(const QString& name);
    void setName(const QString& name) { m_name = name; }
    moviekit::Movie* m_textureMovie = nullptr;

private:
    QString m_name;
    double m_pixelAspectRatio = 1.0;
    float m_alphaValue = 1.0f;
};
