/*
 * Backs a browser item with a file path: its title is the file name, and its picture is the
 * loader's thumbnail for that path, or empty once the loader is gone.
 */
#include "ImageBrowserFileItem.h"

#include "ImageBrowserThumbnailLoader.h"

#include <QFileInfo>

ImageBrowserFileItem::ImageBrowserFileItem(QString path, ImageBrowserThumbnailLoader* loader)
    : m_path(std::move(path)), m_loader(loader) {}

QImage ImageBrowserFileItem::imageRepresentation() const { return m_loader ? m_loader->thumbnail(m_path) : QImage(); }

const QString& ImageBrowserFileItem::imageRepresentationType() const {
    // Thumbnails are measured in pixels.
    return CGImageRepresentation;
}

QString ImageBrowserFileItem::imageTitle() const { return QFileInfo(m_path).fileName(); }
