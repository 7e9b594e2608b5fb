#pragma once

#include <QString>
#include <QVariantMap>

// The library's own resources: the code-name lists and its strings table "DXPTPUtils".
namespace DXPTPResources {

// The property list resource `name` (type "plist"), looked up in the application's
// resources first, then in the library's own; `ok` tells whether it was found and read.
QVariantMap loadPropertyList(const QString& name, bool* ok);

// The text of `key` in the strings table "DXPTPUtils"; the key itself when the table lacks it.
QString localizedString(const QString& key);

} // namespace DXPTPResources
