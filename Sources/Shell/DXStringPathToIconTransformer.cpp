/*
 * Gives the desktop icon of an absolute path as a small pixmap. Nil values, relative text and
 * paths the workspace has no icon for all yield an empty QVariant.
 */
#include "DXStringPathToIconTransformer.h"

#include "Object.h"
#include "Workspace.h"

#include <QIcon>
#include <QPixmap>

QVariant DXStringPathToIconTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value)) {
        return {};
    }
    const QString path = value.toString();
    // A leading "~" counts as absolute here; "docs/a.txt" is rejected before any icon lookup.
    if (!path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('~'))) {
        return {};
    }
    const QIcon icon = platform::Workspace::iconForFile(path);
    if (icon.isNull()) {
        return {};
    }
    return icon.pixmap(IconSize, IconSize);
}
