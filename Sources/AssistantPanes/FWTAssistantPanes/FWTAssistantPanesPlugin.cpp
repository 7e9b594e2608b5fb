// The program's own assistant panes: the getting-started movie.
#include "DXAssistantPaneProvider.h"
#include "FWTGettingStartedMovieAssistantPane.h"

// Registers one pane class by name, with a factory that builds the movie pane from the bundle and
// configuration it is given.
class FWTAssistantPaneProvider : public DXAssistantPaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXAssistantPaneProviderInterface_iid FILE "FWTAssistantPanes.json")
public:
    FWTAssistantPaneProvider() {
        registerPaneClass(QStringLiteral("FWTGettingStartedMovieAssistantPane"),
                          [](const platform::Bundle* bundle, const QVariantMap& config) {
                              return std::make_unique<FWTGettingStartedMovieAssistantPane>(bundle, config);
                          });
    }
    // Returns the same configuration file name whatever bundle is passed.
    QString assistantPanesConfigFileName(const platform::Bundle*) const override {
        return QStringLiteral("FWTAssistantPanes");
    }
};

#include "FWTAssistantPanesPlugin.moc"
