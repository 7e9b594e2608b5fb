/*
 * Finds the library's bundle and reads its plist code lists and its strings table. A property list
 * comes from the application's bundle when it has one and from the library's bundle otherwise.
 */
#include "DXPTPResources.h"

#include "Bundle.h"
#include "DXPTPConsole.h"
#include "PropertyList.h"

#include <QFileInfo>

namespace DXPTPResources {

platform::Bundle* bundle() {
    // The bundle is registered on the first call, and every later call returns the same pointer.
    static platform::Bundle* const library =
        platform::Bundle::registerBundle(kBundleIdentifier, QStringLiteral("DXPTPUtils"));
    return library;
}

QVariantMap loadPropertyList(const QString& name, bool* ok) {
    // ok is set to false first, so every early return reports failure.
    if (ok) {
        *ok = false;
    }
    QString path = platform::Bundle::mainBundle()->pathForResource(name, QStringLiteral("plist"));
    // The application's copy must exist as a file; the library's path is checked only for being
    // non-empty.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        path = bundle()->pathForResource(name, QStringLiteral("plist"));
    }
    if (path.isEmpty()) {
        return {};
    }
    platform::Error error;
    const std::optional<QVariant> value = platform::PropertyList::fromFile(path, &error);
    // An unreadable file, or one whose top level is not a dictionary, logs one line and returns an
    // empty map.
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        DXPTPConsoleLog(QStringLiteral("Cannot read the code list %1: %2").arg(path, error.localizedDescription()));
        return {};
    }
    if (ok) {
        *ok = true;
    }
    return value->toMap();
}

QString localizedString(const QString& key) {
    return bundle()->localizedString(key, QString(), QStringLiteral("DXPTPUtils"));
}

} // namespace DXPTPResources
