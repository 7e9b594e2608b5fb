/*
 * Makes movie textures through a factory that can be replaced at run time: textureWithName() asks
 * the installed factory and falls back to a processor-side buffer texture when none is installed
 * or it returns null.
 */
#include "FWTMovieTexture.h"

#include "FWTBufferTexture.h"

#include <QMutex>

namespace {

QMutex& factoryLock() {
    static QMutex lock;
    return lock;
}

FWTMovieTexture::Factory& installedFactory() {
    static FWTMovieTexture::Factory factory;
    return factory;
}

} // namespace

FWTMovieTexture::FWTMovieTexture(const QString& name) : m_name(name) {}

FWTMovieTexture::~FWTMovieTexture() = default;

std::shared_ptr<FWTMovieTexture> FWTMovieTexture::textureWithName(const QString& name) {
    Factory factory;
    {
        // The factory is copied under the lock and called after the lock is released, so the
        // factory may itself call setFactory() without blocking on the non-recursive mutex.
        QMutexLocker locker(&factoryLock());
        factory = installedFactory();
    }
    if (factory) {
        if (std::shared_ptr<FWTMovieTexture> texture = factory(name))
            return texture;
    }
    return std::make_shared<FWTBufferTexture>(name);
}

void FWTMovieTexture::setFactory(Factory factory) {
    QMutexLocker locker(&factoryLock());
    installedFactory() = std::move(factory);
}

void FWTMovieTexture::setTextureMovie(moviekit::Movie* movie) { m_textureMovie = movie; }
