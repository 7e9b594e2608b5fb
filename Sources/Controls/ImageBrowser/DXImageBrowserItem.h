#pragma once

#include "DXImageBrowserTypes.h"

#include <QImage>
#include <QString>

#include <optional>

// One item of the image browser, as its data source hands it out. The view's cells hold their
// items (shared with the data source) and read them when they draw.
class DXImageBrowserItem {
public:
    virtual ~DXImageBrowserItem();

    // The thumbnail; a null image while none is available yet (the cell draws a placeholder).
    virtual QImage imageRepresentation() const = 0;
    // NSImageRepresentation or CGImageRepresentation itself (see DXImageBrowserTypes.h).
    virtual const QString& imageRepresentationType() const = 0;
    virtual QString imageTitle() const = 0;
    // Whether the open document already uses the item; nullopt for items that do not say.
    virtual std::optional<bool> isUsedInDocument() const { return std::nullopt; }
    // A stable identity for owners that track their items; the browser does not read it.
    virtual QString imageUID() const { return {}; }
};
