/*
 * Qt plugin that offers the Debug pane to the preferences host; each preferencePanes call builds
 * one new FWTDebugPrefs and hands its ownership to the caller.
 */
#include "FWTDebugPrefs.h"

class FWTDebugPlugin : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "FWTDebug.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<FWTDebugPrefs>());
        return panes;
    }
};

#include "FWTDebugPlugin.moc"
