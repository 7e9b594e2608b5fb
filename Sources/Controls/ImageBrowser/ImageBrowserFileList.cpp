/*
 * Feeds a DXImageBrowserView with one ImageBrowserFileItem per path and redraws cells as
 * thumbnails finish. setPaths rebuilds the items together with a map from each path to every index
 * that holds it. Both the loader's ready and failed signals lead to thumbnailArrived, which
 * reloads those indexes in the attached view. attachTo makes the list the view's data source. The
 * destructor undoes that only while the view still points at this list.
 */
#include "ImageBrowserFileList.h"

#include "DXImageBrowserView.h"
#include "ImageBrowserFileItem.h"
#include "ImageBrowserThumbnailLoader.h"

#include <QMimeData>
#include <QUrl>

ImageBrowserFileList::ImageBrowserFileList(ImageBrowserThumbnailLoader* loader, QObject* parent)
    : QObject(parent), m_loader(loader) {
    connect(m_loader, &ImageBrowserThumbnailLoader::thumbnailReady, this, &ImageBrowserFileList::thumbnailArrived);
    // A failed decode is handled like a finished one: the cells holding the path are reloaded, and
    // the reason is dropped.
    connect(m_loader, &ImageBrowserThumbnailLoader::thumbnailFailed, this,
            [this](const QString& path, const QString&) { thumbnailArrived(path); });
}

ImageBrowserFileList::~ImageBrowserFileList() {
    // m_view is a QPointer, so it is null once the view is gone; the dataSource check leaves alone
    // a view that was given another source meanwhile.
    if (m_view && m_view->dataSource() == this) {
        m_view->setDataSource(nullptr);
    }
}

void ImageBrowserFileList::attachTo(DXImageBrowserView* view) {
    m_view = view;
    if (m_view) {
        m_view->setDataSource(this);
    }
}

void ImageBrowserFileList::setPaths(const QStringList& paths) {
    m_paths = paths;
    m_items.clear();
    m_items.reserve(size_t(paths.size()));
    m_indexesOfPath.clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        m_items.push_back(std::make_shared<ImageBrowserFileItem>(paths[i], m_loader));
        // A path listed twice keeps both indexes, e.g. {a, b, a} maps a to [0, 2], so one
        // thumbnail reloads both cells.
        m_indexesOfPath[paths[i]].append(unsigned(i));
    }
    if (m_view) {
        m_view->reloadData();
    }
}

unsigned ImageBrowserFileList::numberOfItemsInImageBrowser(DXImageBrowserView*) { return unsigned(m_items.size()); }

std::shared_ptr<DXImageBrowserItem> ImageBrowserFileList::imageBrowserItemAtIndex(DXImageBrowserView*, unsigned index) {
    // An index past the end answers null instead of failing.
    return index < m_items.size() ? m_items[index] : nullptr;
}

bool ImageBrowserFileList::imageBrowserWriteItemsAtIndexes(DXImageBrowserView*, const std::set<unsigned>& indexes,
                                                           QMimeData* pasteboard) {
    QList<QUrl> urls;
    for (unsigned index : indexes) {
        if (index < m_items.size()) {
            urls.append(QUrl::fromLocalFile(m_items[index]->path()));
        }
    }
    // Indexes past the end are skipped, and the answer is true even when no URL was written.
    pasteboard->setUrls(urls);
    return true;
}

void ImageBrowserFileList::thumbnailArrived(const QString& path) {
    if (!m_view) {
        return;
    }
    for (unsigned index : m_indexesOfPath.value(path)) {
        m_view->reloadDataAtIndex(index);
    }
}
