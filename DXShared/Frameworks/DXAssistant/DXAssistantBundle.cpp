#include "DXAssistantBundle.h"

#include "Bundle.h"
#include "DXAssistantConstants.h"

const platform::Bundle* DXAssistantBundle() {
    // The library's resources sit in the shared tree itself (English.lproj/DXAssistant.strings,
    // Images/, the contact card), so its folder is the root.
    static const platform::Bundle* bundle =
        platform::Bundle::registerBundle(DXAssistantBundleIdentifier, QStringLiteral("."),
                                         {{QStringLiteral("CFBundleIdentifier"), DXAssistantBundleIdentifier},
                                          {QStringLiteral("CFBundleName"), QStringLiteral("DXAssistant")}});
    return bundle;
}

QString DXAssistantLocalizedString(const QString& key, const QString& fallback, const QString& table) {
    return DXAssistantBundle()->localizedString(key, fallback, table);
}
