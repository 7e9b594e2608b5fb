/*
 * Offers the preferences host one Movie Presets pane through Qt's plugin interface; each call to
 * preferencePanes builds a new pane.
 */
#include "FWTPresetsPrefs.h"

class FWTPresetsPlugin : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "FWTPresets.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<FWTPresetsPrefs>());
        return panes;
    }
};

#include "FWTPresetsPlugin.moc"
