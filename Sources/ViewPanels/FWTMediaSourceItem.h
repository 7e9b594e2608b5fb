#pragma once
// One picture or movie file of a media browser: its identity and title for the image grid,
// whether the document uses it, and a thumbnail made the first time the grid asks for it —
// images on a shared thread pool (oriented as the file says, at most 640 pixels on the longer
// side), movies at once from their poster frame within 128 × 128. A file that yields no
// picture shows its file icon.
#include "DXImageBrowserItem.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QThreadPool;

// What an item asks of the browser that lists it.
class FWTMediaSourceItemController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False while the grid scrolls: no thumbnail is made then.
    virtual bool isThumbnailLoadingEnabled() const = 0;
    // A thumbnail arrived (main thread).
    virtual void refreshMediaItem(const class FWTMediaSourceItem* item) = 0;
};

class FWTMediaSourceItem : public DXImageBrowserItem, public std::enable_shared_from_this<FWTMediaSourceItem> {
public:
    enum MediaType { ImageMedia = 1, MovieMedia = 2 };
    static constexpr int MaximumImageThumbnailSide = 640;
    static constexpr int MovieThumbnailSide = 128;

    // Null for an empty path.
    static std::shared_ptr<FWTMediaSourceItem> initWithImagePath(const QString& path,
                                                                 const QString& thumbnailPath = {});
    static std::shared_ptr<FWTMediaSourceItem> initWithImageURL(const QUrl& url, const QUrl& thumbnailURL = {});
    static std::shared_ptr<FWTMediaSourceItem> initWithMoviePath(const QString& path,
                                                                 const QString& thumbnailPath = {});

    // The pool image thumbnails are made on (the platform's default concurrency).
    static QThreadPool* thumbnailLoadingQueue();

    // --- what the grid reads ---
    QImage imageRepresentation() const override;
    const QString& imageRepresentationType() const override;
    QString imageTitle() const override { return m_imageTitle; }
    QString imageUID() const override { return m_imageUID; }
    std::optional<bool> isUsedInDocument() const override { return m_isUsedInDocument; }

    QString imagePath() const { return m_imagePath; }
    QUrl imageURL() const { return m_imageURL; }
    QUrl thumbnailURL() const { return m_thumbnailURL; }
    int mediaType() const { return m_mediaType; }
    void setUsedInDocument(bool used) { m_isUsedInDocument = used; }
    QImage thumbnailImage() const;
    bool isLoading() const;
    FWTMediaSourceItemController* controller() const { return m_controller; }
    void setController(FWTMediaSourceItemController* controller) { m_controller = controller; }

    // Queues one thumbnail job unless one is queued or running.
    void scheduleThumbnailGeneration() const;
    // Makes the thumbnail now (any thread), then asks the controller to refresh the item.
    void generateThumbnail() const;

private:
    FWTMediaSourceItem() = default;
    QImage makeImageThumbnail() const;
    QImage makeMovieThumbnail() const;
    QImage fileIcon() const;

    bool m_isUsedInDocument = false;
    QUrl m_imageURL;
    QUrl m_thumbnailURL;
    QString m_imagePath;
    QString m_imageUID;
    QString m_imageTitle;
    int m_mediaType = ImageMedia;
    QPointer<FWTMediaSourceItemController> m_controller;
    mutable QMutex m_lock;
    mutable QImage m_thumbnailImage;
    mutable bool m_loading = false;
};
