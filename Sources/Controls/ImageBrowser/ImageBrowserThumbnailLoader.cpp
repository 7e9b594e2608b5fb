#include "ImageBrowserThumbnailLoader.h"

#include <Dispatch.h>

#include <QImageReader>
#include <QThread>

#include <algorithm>

namespace {

// Decodes one file at thumbnail size. Formats whose decoder can scale while decoding (JPEG)
// never build the full-size picture.
QImage decodeThumbnail(const QString& path, const QSize& maximumSize, QString* error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && (natural.width() > maximumSize.width() || natural.height() > maximumSize.height())) {
        reader.setScaledSize(natural.scaled(maximumSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {};
    }
    // Orientation can swap the axes after scaling; fit once more without decoding again.
    if (image.width() > maximumSize.width() || image.height() > maximumSize.height()) {
        image = image.scaled(maximumSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ImageBrowserThumbnailLoader::ImageBrowserThumbnailLoader(const QSize& maximumSize, qint64 cacheBytes, QObject* parent)
    : QObject(parent), m_maximumSize(maximumSize),
      // At least one thumbnail of the largest size must fit, or a decoded picture would be
      // dropped at once and asked for again on every paint.
      m_cache(qsizetype(std::max<qint64>(cacheBytes, qint64(maximumSize.width()) * maximumSize.height() * 4))) {
    // Decoding shares the machine with painting and capture: leave one core to the rest.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

ImageBrowserThumbnailLoader::~ImageBrowserThumbnailLoader() {
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ImageBrowserThumbnailLoader::thumbnail(const QString& path) {
    if (const QImage* cached = m_cache.object(path)) {
        return *cached;
    }
    if (m_pending.contains(path) || m_failed.contains(path)) {
        return {};
    }
    const quint64 request = m_nextRequest++;
    m_pending.insert(path, request);
    const QSize maximumSize = m_maximumSize;
    m_pool.start([this, path, request, maximumSize] {
        QString error;
        const QImage image = decodeThumbnail(path, maximumSize, &error);
        // Skipped when the loader is gone by then; it waits for this task before it goes.
        platform::dispatchMain(this, [this, path, request, image, error] { finished(path, request, image, error); });
    });
    return {};
}

void ImageBrowserThumbnailLoader::finished(const QString& path, quint64 request, const QImage& image,
                                           const QString& error) {
    if (m_pending.value(path) != request) {
        return; // invalidated meanwhile: a newer request (if any) brings the file's picture
    }
    m_pending.remove(path);
    if (image.isNull()) {
        m_failed.insert(path, error.isEmpty() ? QStringLiteral("The file could not be read.") : error);
        emit thumbnailFailed(path, m_failed.value(path));
        return;
    }
    m_cache.insert(path, new QImage(image), qsizetype(std::max<qint64>(image.sizeInBytes(), 1)));
    emit thumbnailReady(path);
}

void ImageBrowserThumbnailLoader::invalidate(const QString& path) {
    m_cache.remove(path);
    m_failed.remove(path);
    m_pending.remove(path);
}
