/*
 * Builds the Debug preferences page: two check boxes, each bound to a boolean default, titled from
 * localized strings that are loaded once into a shared table. loadNib creates and binds the boxes.
 * awakeFromNib runs the base class step first and then sets the titles, so it relies on loadNib
 * having made the boxes.
 */
#include "FWTUserDebugPrefs.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

// These strings are shared by every instance of the pane, so they are looked up only once.
struct Texts {
    QString name;
    QString toolTip;
    QString debugMenu;
    QString ignoreWhitelist;
};

Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

void FWTUserDebugPrefs::localize() {
    // A function-local static is initialized only once, so later calls and every new pane reuse
    // the same strings.
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("Debug"));
        texts().toolTip = preferenceString(QStringLiteral("Various Debugging Settings"));
        texts().debugMenu = preferenceString(QStringLiteral("Enabled Debug Menu (requires restart)"));
        texts().ignoreWhitelist =
            preferenceString(QStringLiteral("Ignore Whitelisting for Digital Still Cameras (requires restart)"));
        return true;
    }();
    (void)once;
}

FWTUserDebugPrefs::FWTUserDebugPrefs(QObject* parent)
    : DXStandardPreferencePane({FWTUserDebugPaneIdentifier, QStringLiteral("PreferencePanes/FWTUserDebug"),
                                QStringLiteral("FWTUserDebugPrefs"), QStringLiteral("ToolbarAdvanced"), QString(), 0},
                               parent) {
    // Localizing here means paneName and paneToolTip return text even before any page exists.
    localize();
}

QString FWTUserDebugPrefs::paneName() const { return texts().name; }
QString FWTUserDebugPrefs::paneToolTip() const { return texts().toolTip; }

std::unique_ptr<QWidget> FWTUserDebugPrefs::loadNib(const QString& nibName) {
    // Any other nib name yields no page.
    if (nibName != QStringLiteral("FWTUserDebugPrefs")) {
        return nullptr;
    }
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 20);
    m_debugMenuEnabledButton = new QCheckBox(page.get());
    m_debugMenuEnabledButton->setObjectName(QStringLiteral("debugMenuEnabledButton"));
    m_ignoreDigitalStillCameraWhilelistButton = new QCheckBox(page.get());
    m_ignoreDigitalStillCameraWhilelistButton->setObjectName(QStringLiteral("ignoreDigitalStillCameraWhilelistButton"));
    // The binding works both ways: clicking a box writes its default, and a change to the default
    // updates the box.
    bindCheckBoxToDefault(m_debugMenuEnabledButton, FWTShowDebugMenuKey);
    bindCheckBoxToDefault(m_ignoreDigitalStillCameraWhilelistButton, FWTIgnoreCameraWhitelistKey);
    layout->addWidget(m_debugMenuEnabledButton);
    layout->addWidget(m_ignoreDigitalStillCameraWhilelistButton);
    layout->addStretch();
    page->setMinimumSize(480, 110);
    return page;
}

void FWTUserDebugPrefs::awakeFromNib() {
    DXStandardPreferencePane::awakeFromNib();
    // These lines dereference the boxes, so the page must have been loaded first.
    m_debugMenuEnabledButton->setText(texts().debugMenu);
    m_ignoreDigitalStillCameraWhilelistButton->setText(texts().ignoreWhitelist);
}
