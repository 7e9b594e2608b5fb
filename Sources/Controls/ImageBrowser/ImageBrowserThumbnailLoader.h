#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <memory>

// Thumbnails of image files for the browser: decoded on worker threads (never on the main
// thread, which only paints), scaled while decoding, and kept in a cache bounded in bytes.
// Asking for a thumbnail that is not cached queues one decode and answers a null image; when
// the decode ends, thumbnailReady (or thumbnailFailed) is emitted on the main thread, and the
// owner redraws the item with DXImageBrowserView::reloadDataAtIndex. Cells ask only while they
// paint, so only the items that are scrolled into view are ever decoded.
class ImageBrowserThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // Thumbnails fit in `maximumSize` (pictures are never enlarged); the cache holds at most
    // `cacheBytes` of pixels.
    explicit ImageBrowserThumbnailLoader(const QSize& maximumSize = QSize(320, 240),
                                         qint64 cacheBytes = qint64(96) << 20, QObject* parent = nullptr);
    // Drops the queued decodes and waits for the running ones.
    ~ImageBrowserThumbnailLoader() override;

    QSize maximumSize() const { return m_maximumSize; }

    // The cached thumbnail of the file; a null image (and a queued decode, unless one is queued
    // already or the file failed before) when there is none yet.
    QImage thumbnail(const QString& path);
    bool isCached(const QString& path) const { return m_cache.contains(path); }
    // Why the file could not be read; empty when it did not fail.
    QString failureReason(const QString& path) const { return m_failed.value(path); }
    int pendingCount() const { return int(m_pending.size()); }
    // Forgets the file's thumbnail or failure, so that the next request reads it again.
    void invalidate(const QString& path);

signals:
    void thumbnailReady(const QString& path);
    void thumbnailFailed(const QString& path, const QString& reason);

private:
    void finished(const QString& path, quint64 request, const QImage& image, const QString& error);

    QSize m_maximumSize;
    QCache<QString, QImage> m_cache;
    // Files being decoded, with the number of their request: a decode that ends after its file
    // was invalidated (and perhaps asked for again) is dropped.
    QHash<QString, quint64> m_pending;
    quint64 m_nextRequest = 1;
    QHash<QString, QString> m_failed;
    QThreadPool m_pool;
};
