// A test plug-in: one pane whose page layout is missing, with the system image
// "ToolbarAdvanced" and no image of its own.
#include "DXStandardPreferencePane.h"

namespace {

// A pane whose loadNib always returns nullptr, so paneView stays null and the window shows an
// empty page for it.
class BetaPane : public DXStandardPreferencePane {
public:
    // The own-image name is empty, so without the system image the pane has no icon. Its resource
    // folder is a fixed relative path, not the variable Alpha reads.
    BetaPane()
        : DXStandardPreferencePane({QStringLiteral("com.example.TestPaneBeta"),
                                    QStringLiteral("PreferencePanes/TestPaneBeta"), QStringLiteral("BetaPrefs"),
                                    QStringLiteral("ToolbarAdvanced"), QString(), 0}) {}
    QString paneName() const override { return QStringLiteral("Beta"); }
    QString paneToolTip() const override { return QStringLiteral("Beta settings"); }

protected:
    // The name is ignored, since no page is ever made.
    std::unique_ptr<QWidget> loadNib(const QString&) override { return nullptr; }
};

} // namespace

// The plug-in entry point for Beta, found by findPlugins next to Alpha.
class TestPaneBeta : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "TestPaneBeta.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    // Makes one new BetaPane per call, and the caller takes ownership.
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<BetaPane>());
        return panes;
    }
};

#include "TestPaneBeta.moc"
