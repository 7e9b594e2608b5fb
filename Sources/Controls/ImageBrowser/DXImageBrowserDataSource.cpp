/*
 * Gives the data source's optional drag operations their defaults: writing answers false, so the
 * view never starts a drag, and no drag picture replaces the view's own.
 */
#include "DXImageBrowserDataSource.h"

DXImageBrowserDataSource::~DXImageBrowserDataSource() = default;

bool DXImageBrowserDataSource::imageBrowserWriteItemsAtIndexes(DXImageBrowserView*, const std::set<unsigned>&,
                                                               QMimeData*) {
    return false;
}

std::optional<QImage>
DXImageBrowserDataSource::imageBrowserCreateDragImageForVisibleRect(DXImageBrowserView*, const QRectF&, const QSizeF&) {
    return std::nullopt;
}
