/*
 * Describes one picture or movie file for the media grid and makes its thumbnail on demand. The
 * grid asks imageRepresentation, which returns the cached thumbnail or starts generateThumbnail:
 * synchronously for movies, and on one shared thread pool for pictures. A mutex guards the
 * thumbnail and the loading flag between threads, and the flag allows at most one pending job per
 * item. When a thumbnail is done, refreshMediaItem is queued on the controller's thread so the
 * grid redraws that cell, and a weak pointer makes the work skip items that have since been
 * released.
 */
#include "FWTMediaSourceItem.h"

#include "DXImageBrowserTypes.h"
#include "DXUQuickTimeMovie.h"
#include "Movie.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>

#include <cmath>

std::shared_ptr<FWTMediaSourceItem> FWTMediaSourceItem::initWithImageURL(const QUrl& url, const QUrl& thumbnailURL) {
    if (url.isEmpty())
        return nullptr;
    std::shared_ptr<FWTMediaSourceItem> item(new FWTMediaSourceItem);
    item->m_imageURL = url;
    item->m_thumbnailURL = thumbnailURL;
    if (url.isLocalFile()) {
        item->m_imagePath = url.toLocalFile();
        // A local file is identified by its path, anything else by its encoded URL; only local
        // files get a title.
        item->m_imageUID = item->m_imagePath;
        item->m_imageTitle = QFileInfo(item->m_imagePath).fileName();
    } else {
        item->m_imageUID = url.toString(QUrl::FullyEncoded);
    }
    return item;
}

std::shared_ptr<FWTMediaSourceItem> FWTMediaSourceItem::initWithImagePath(const QString& path,
                                                                          const QString& thumbnailPath) {
    if (path.isEmpty())
        return nullptr;
    return initWithImageURL(QUrl::fromLocalFile(path),
                            thumbnailPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(thumbnailPath));
}

std::shared_ptr<FWTMediaSourceItem> FWTMediaSourceItem::initWithMoviePath(const QString& path,
                                                                          const QString& thumbnailPath) {
    auto item = initWithImagePath(path, thumbnailPath);
    if (item)
        item->m_mediaType = MovieMedia;
    return item;
}

QThreadPool* FWTMediaSourceItem::thumbnailLoadingQueue() {
    // One pool shared by all items for the life of the program.
    static QThreadPool pool;
    return &pool;
}

const QString& FWTMediaSourceItem::imageRepresentationType() const { return CGImageRepresentation; }

QImage FWTMediaSourceItem::thumbnailImage() const {
    QMutexLocker lock(&m_lock);
    return m_thumbnailImage;
}

bool FWTMediaSourceItem::isLoading() const {
    QMutexLocker lock(&m_lock);
    return m_loading;
}

QImage FWTMediaSourceItem::imageRepresentation() const {
    const QImage ready = thumbnailImage();
    if (!ready.isNull())
        return ready;
    // While the grid scrolls, nothing is loaded; the empty result lets the cell ask again after
    // the repaint.
    if (m_controller && !m_controller->isThumbnailLoadingEnabled())
        return {};
    if (m_mediaType == MovieMedia) {
        // Movie thumbnails are made on the calling thread, so this returns the result straight
        // away.
        generateThumbnail();
        return thumbnailImage();
    }
    scheduleThumbnailGeneration();
    return {};
}

void FWTMediaSourceItem::scheduleThumbnailGeneration() const {
    {
        QMutexLocker lock(&m_lock);
        // A job is already queued or running; generateThumbnail clears the flag.
        if (m_loading)
            return;
        m_loading = true;
    }
    std::weak_ptr<const FWTMediaSourceItem> weak = shared_from_this();
    thumbnailLoadingQueue()->start([weak] {
        if (auto item = weak.lock())
            item->generateThumbnail();
    });
}

QImage FWTMediaSourceItem::makeImageThumbnail() const {
    const auto read = [](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Example: with a 4000×3000 picture, the read is scaled to MaximumImageThumbnailSide by
        // three quarters of it, keeping the shape.
        if (size.isValid() && std::max(size.width(), size.height()) > MaximumImageThumbnailSide)
            reader.setScaledSize(
                size.scaled(MaximumImageThumbnailSide, MaximumImageThumbnailSide, Qt::KeepAspectRatio));
        QImage image = reader.read();
        // Formats that cannot scale while reading are scaled after (and the orientation of
        // a scaled read is already applied).
        if (!image.isNull() && std::max(image.width(), image.height()) > MaximumImageThumbnailSide)
            image = image.scaled(MaximumImageThumbnailSide, MaximumImageThumbnailSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        return image;
    };
    // A separate thumbnail file is preferred; if it fails, the full picture is read.
    if (m_thumbnailURL.isLocalFile()) {
        QImage image = read(m_thumbnailURL.toLocalFile());
        if (!image.isNull())
            return image;
    }
    return m_imagePath.isEmpty() ? QImage() : read(m_imagePath);
}

QImage FWTMediaSourceItem::makeMovieThumbnail() const {
    moviekit::ResultCode error = 0;
    std::unique_ptr<moviekit::Movie> movie =
        DXUQuickTimeMovie::createMovieFromPath(m_imagePath, 1, nullptr, nullptr, &error);
    if (!movie)
        return {};
    // The identity matrix makes the box the movie's own size. For example, 1920×1080 fits
    // MovieThumbnailSide by 0.5625 of it, rounded, and the poster frame is taken at that size.
    movie->setMatrix(moviekit::Matrix());
    const QSizeF box = movie->box().size();
    if (box.isEmpty())
        return {};
    const QSizeF fitted = box.scaled(MovieThumbnailSide, MovieThumbnailSide, Qt::KeepAspectRatio);
    const double seconds = DXUQuickTimeMovie::getMoviePosterTimeInSeconds(movie.get());
    std::shared_ptr<DXImage> frame = DXUQuickTimeMovie::frameImageAtTime(
        seconds, nullptr, movie.get(), true, QSizeF(std::round(fitted.width()), std::round(fitted.height())));
    return frame ? frame->toQImage() : QImage();
}

QImage FWTMediaSourceItem::fileIcon() const {
    // The icon theme needs the GUI application (and its thread).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QThread::currentThread() != qApp->thread())
        return {};
    const QIcon icon = QFileIconProvider().icon(QFileInfo(m_imagePath));
    return icon.pixmap(MovieThumbnailSide, MovieThumbnailSide).toImage();
}

void FWTMediaSourceItem::generateThumbnail() const {
    QImage picture;
    if (m_mediaType == ImageMedia) {
        picture = makeImageThumbnail();
    } else if (m_mediaType == MovieMedia) {
        picture = makeMovieThumbnail();
        if (picture.isNull())
            picture = fileIcon();
    } else {
        qWarning("This mediatype is not supported");
    }
    {
        QMutexLocker lock(&m_lock);
        // A failed attempt keeps any earlier picture but clears the flag, so a later request tries
        // again.
        if (!picture.isNull())
            m_thumbnailImage = picture;
        m_loading = false;
    }
    QPointer<FWTMediaSourceItemController> controller = m_controller;
    std::weak_ptr<const FWTMediaSourceItem> weak = shared_from_this();
    // Queued to the controller's thread; with no controller, the application object is used, and
    // the call then does nothing because the controller is checked again when it runs.
    QMetaObject::invokeMethod(
        controller ? static_cast<QObject*>(controller) : QCoreApplication::instance(),
        [controller, weak] {
            auto item = weak.lock();
            if (controller && item)
                controller->refreshMediaItem(item.get());
        },
        Qt::QueuedConnection);
}
