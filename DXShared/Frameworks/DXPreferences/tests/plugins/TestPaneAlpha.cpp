// A test plug-in: one pane with a page, a background gradient, the system image "General"
// and its own image "AlphaIcon" from the folder named by FW_TEST_PANE_RESOURCES.
#include "DXStandardPreferencePane.h"

#include <QLabel>

namespace {

// A pane with a real page, built by loadNib with a label the tests look up by object name.
class AlphaPane : public DXStandardPreferencePane {
public:
    // The arguments are the bundle identifier, the resource folder read from
    // FW_TEST_PANE_RESOURCES at construction, the page name, the system image name and the own
    // image name, in that order.
    AlphaPane()
        : DXStandardPreferencePane({QStringLiteral("com.example.TestPaneAlpha"),
                                    qEnvironmentVariable("FW_TEST_PANE_RESOURCES"), QStringLiteral("AlphaPrefs"),
                                    QStringLiteral("General"), QStringLiteral("AlphaIcon"), 0.5}) {}
    // The window title shows this name, and loadAndDisplayPaneNamed matches on it.
    QString paneName() const override { return QStringLiteral("Alpha"); }
    QString paneToolTip() const override { return QStringLiteral("Alpha settings"); }

protected:
    // Answers only for "AlphaPrefs". Any other name gives no page.
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override {
        if (nibName != QStringLiteral("AlphaPrefs")) {
            return nullptr;
        }
        auto page = std::make_unique<QWidget>();
        // A fixed size, so the tests expect the pane to allow no resizing.
        page->setFixedSize(300, 120);
        auto* label = new QLabel(QStringLiteral("Alpha page"), page.get());
        label->setObjectName(QStringLiteral("alphaLabel"));
        label->move(20, 20);
        return page;
    }
};

} // namespace

// The plug-in entry point. The tests expect findPlugins to report its metadata as identifier
// com.example.TestPaneAlpha and principal class TestPaneAlpha.
class TestPaneAlpha : public QObject, public DXPreferencePaneProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DXPreferencePaneProvider_iid FILE "TestPaneAlpha.json")
    Q_INTERFACES(DXPreferencePaneProvider)
public:
    // Makes one new AlphaPane per call, and the caller takes ownership.
    std::vector<std::unique_ptr<DXPreferencePane>> preferencePanes() override {
        std::vector<std::unique_ptr<DXPreferencePane>> panes;
        panes.push_back(std::make_unique<AlphaPane>());
        return panes;
    }
};

#include "TestPaneAlpha.moc"
