#pragma once

// The usual plugin object of a pane plug-in: builds the panes its configuration list names
// ("DXAssistantPaneConfiguration" of the plug-in's Info, default "assistantPanes": a plist
// of dictionaries with DXAssistantPaneClassName, DXAssistantPaneID, DXAssistantPaneNibName),
// each class found among those the plug-in registered.

#include "DXAssistantPane.h"

#include <QMap>

#include <functional>

class DXAssistantPaneProvider : public QObject, public DXAssistantPaneProviderInterface {
    Q_OBJECT
    Q_INTERFACES(DXAssistantPaneProviderInterface)
public:
    using Factory = std::function<std::unique_ptr<DXAssistantPane>(const platform::Bundle*, const QVariantMap& config)>;

    explicit DXAssistantPaneProvider(QObject* parent = nullptr);

    // The list's resource name.
    virtual QString assistantPanesConfigFileName(const platform::Bundle* bundle) const;
    std::vector<std::unique_ptr<DXAssistantPane>> assistantPanes(const platform::Bundle* bundle) override;

protected:
    // Plug-ins register each pane class by the name the list uses.
    void registerPaneClass(const QString& className, Factory factory);

private:
    QMap<QString, Factory> m_classes;
};
