/*
 * Builds a plug-in's panes from a property-list resource. Each dictionary in the list names a pane
 * class, and the factory registered under that name receives the bundle and the dictionary as its
 * configuration. The list's resource name comes from assistantPanesConfigFileName, which
 * subclasses may override.
 */
#include "DXAssistantPaneProvider.h"

#include "Bundle.h"
#include "DXLog.h"
#include "PropertyList.h"

#include <QFile>

DXAssistantPaneProvider::DXAssistantPaneProvider(QObject* parent) : QObject(parent) {}

QString DXAssistantPaneProvider::assistantPanesConfigFileName(const platform::Bundle* bundle) const {
    const QString name =
        bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("DXAssistantPaneConfiguration")).toString()
               : QString();
    // A missing bundle or an empty Info value gives the default name assistantPanes.
    return name.isEmpty() ? QStringLiteral("assistantPanes") : name;
}

void DXAssistantPaneProvider::registerPaneClass(const QString& className, Factory factory) {
    // Registering a name twice replaces the earlier factory.
    m_classes.insert(className, std::move(factory));
}

std::vector<std::unique_ptr<DXAssistantPane>> DXAssistantPaneProvider::assistantPanes(const platform::Bundle* bundle) {
    std::vector<std::unique_ptr<DXAssistantPane>> panes;
    const QString path =
        bundle ? bundle->pathForResource(assistantPanesConfigFileName(bundle), QStringLiteral("plist")) : QString();
    QFile file(path);
    QVariantList entries;
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        if (const auto plist = platform::PropertyList::fromData(file.readAll()))
            entries = plist->toList();
    }
    // A missing bundle, a missing file, unparsable data and an empty list all end here with no
    // panes.
    if (entries.isEmpty()) {
        DXLog(QStringLiteral("Please provide a assistant config file in bundle %@"),
              bundle ? bundle->bundleIdentifier() : QString());
        return panes;
    }
    for (const QVariant& entry : entries) {
        const QVariantMap config = entry.toMap();
        const auto factory = m_classes.constFind(config.value(QStringLiteral("DXAssistantPaneClassName")).toString());
        // Entries that are not dictionaries, that name an unregistered class or whose factory
        // returns null are skipped; the rest keep the list's order.
        if (config.isEmpty() || factory == m_classes.constEnd())
            continue;
        if (auto pane = (*factory)(bundle, config))
            panes.push_back(std::move(pane));
    }
    return panes;
}
