#pragma once

#include "DXImageBrowserDataSource.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class DXImageBrowserView;
class ImageBrowserFileItem;
class ImageBrowserThumbnailLoader;

// A data source of image files: one item per path, titled with the file name, whose
// thumbnail comes from a thumbnail loader. When a thumbnail arrives the list redraws that one
// item in its view. The loader must outlive the list.
class ImageBrowserFileList : public QObject, public DXImageBrowserDataSource {
    Q_OBJECT
public:
    ImageBrowserFileList(ImageBrowserThumbnailLoader* loader, QObject* parent = nullptr);
    ~ImageBrowserFileList() override;

    // The view the list feeds; it becomes the view's data source (and reloads).
    void attachTo(DXImageBrowserView* view);
    // Replaces the files and reloads the view.
    void setPaths(const QStringList& paths);
    QStringList paths() const { return m_paths; }

    unsigned numberOfItemsInImageBrowser(DXImageBrowserView* browser) override;
    std::shared_ptr<DXImageBrowserItem> imageBrowserItemAtIndex(DXImageBrowserView* browser, unsigned index) override;
    // Drags carry the selected files as file URLs.
    bool imageBrowserWriteItemsAtIndexes(DXImageBrowserView* browser, const std::set<unsigned>& indexes,
                                         QMimeData* pasteboard) override;

private:
    void thumbnailArrived(const QString& path);

    ImageBrowserThumbnailLoader* m_loader;
    QPointer<DXImageBrowserView> m_view;
    QStringList m_paths;
    QHash<QString, QList<unsigned>> m_indexesOfPath;
    std::vector<std::shared_ptr<ImageBrowserFileItem>> m_items;
};
