/*
 * Qt plugin that offers the shortcuts preference pane to the host; each preferencePanes call
 * returns one new FWTShortcutsPrefs, owned by the caller.
 */
#include "FWTShortcutsPrefs.h"

class FWTShortcutsPlugin : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "FWTShortcuts.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<FWTShortcutsPrefs>());
        return panes;
    }
};

#include "FWTShortcutsPlugin.moc"
