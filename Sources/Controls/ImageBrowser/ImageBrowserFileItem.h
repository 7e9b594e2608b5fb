#pragma once

#include "DXImageBrowserItem.h"
#include "ImageBrowserThumbnailLoader.h"

#include <QPointer>

// An image file as a browser item: titled with its file name; its thumbnail is whatever the
// loader has cached, asked for (and so decoded) only when a cell paints it. Cells may keep the
// item after its list is gone; without its loader it has no picture.
class ImageBrowserFileItem : public DXImageBrowserItem {
public:
    ImageBrowserFileItem(QString path, ImageBrowserThumbnailLoader* loader);

    QString path() const { return m_path; }

    QImage imageRepresentation() const override;
    const QString& imageRepresentationType() const override;
    QString imageTitle() const override;
    QString imageUID() const override { return m_path; }

private:
    QString m_path;
    QPointer<ImageBrowserThumbnailLoader> m_loader;
};
