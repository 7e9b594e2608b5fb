/*
 * Qt plugin that offers the Software Update pane to the preferences host; each call to
 * preferencePanes makes a new pane with the running build's kind.
 */
#include "DXPrefsSoftwareUpdate.h"

class DXPrefsSoftwareUpdatePlugin : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "DXPrefsSoftwareUpdate.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<DXPrefsSoftwareUpdate>());
        return panes;
    }
};

#include "DXPrefsSoftwareUpdatePlugin.moc"
