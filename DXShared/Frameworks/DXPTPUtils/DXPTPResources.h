#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {
class Bundle;
}

// The library's own resources: the code-name lists and its strings table "DXPTPUtils", in
// the resource folder "DXPTPUtils" of the resource tree.
namespace DXPTPResources {

inline const QString kBundleIdentifier = QStringLiteral("com.draxo.DXPTPUtils");

// The library's bundle, registered on first use.
platform::Bundle* bundle();

// The property list resource `name` (type "plist"): the application's copy when it has one,
// else the library's. `ok` tells whether a dictionary was found and read.
QVariantMap loadPropertyList(const QString& name, bool* ok);

// The text of `key` in the strings table "DXPTPUtils"; the key itself when the table lacks it.
QString localizedString(const QString& key);

} // namespace DXPTPResources
