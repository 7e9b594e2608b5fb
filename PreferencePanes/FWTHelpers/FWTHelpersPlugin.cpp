/*
 * Qt plugin that offers the Helpers pane; each preferencePanes call builds a new FWTHelpersPrefs
 * whose ownership passes to the caller.
 */
#include "FWTHelpersPrefs.h"

class FWTHelpersPlugin : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "FWTHelpers.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<FWTHelpersPrefs>());
        return panes;
    }
};

#include "FWTHelpersPlugin.moc"
