#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <set>

class DXImageBrowserItem;
class DXImageBrowserView;
class QMimeData;

// What the image browser asks of its owner for its items. The view holds its data source
// without owning it; the owner outlives the view or clears it first.
//
// The operations after the first one name their second keyword too, because an owner that is
// both data source and delegate would otherwise have two functions of one signature.
class DXImageBrowserDataSource {
public:
    virtual ~DXImageBrowserDataSource();

    virtual unsigned numberOfItemsInImageBrowser(DXImageBrowserView* browser) = 0;
    virtual std::shared_ptr<DXImageBrowserItem> imageBrowserItemAtIndex(DXImageBrowserView* browser,
                                                                        unsigned index) = 0;

    // Writes the items at `indexes` into the drag's pasteboard when a drag out begins, and
    // answers whether this data source writes drags at all. Without it (the base answers
    // false) the view never starts a drag.
    virtual bool imageBrowserWriteItemsAtIndexes(DXImageBrowserView* browser, const std::set<unsigned>& indexes,
                                                 QMimeData* pasteboard);

    // The picture dragged out, in place of the view's own; nullopt keeps the view's.
    virtual std::optional<QImage> imageBrowserCreateDragImageForVisibleRect(DXImageBrowserView* browser,
                                                                            const QRectF& visibleRect,
                                                                            const QSizeF& size);
};
