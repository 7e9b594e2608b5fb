/*
 * Builds the General pane: one check box bound to the "TimelineMagnification" user default, with a
 * smaller explanatory note under it. The binding keeps the box and the default in step both ways,
 * and the box's click action only reads the default. Whether the box is usable is asked once, when
 * the page is made, from the application through DXPreferencesHost by class and method name.
 */
#include "FWTGeneralPrefsWindowController.h"

#include "DXPreferencesHost.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct Texts {
    QString name;
    QString toolTip;
    QString magnification;
    QString magnificationNote;
};

Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

void FWTGeneralPrefsWindowController::localize() {
    // Filled on the first call only; every instance shares these texts.
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("General"));
        texts().toolTip = preferenceString(QStringLiteral("Basic Settings"));
        texts().magnification =
            preferenceString(QStringLiteral("Magnify the frames under the pointer in the timeline"));
        texts().magnificationNote =
            preferenceString(QStringLiteral("Frames near the pointer grow so that you can see them better."));
        return true;
    }();
    (void)once;
}

FWTGeneralPrefsWindowController::FWTGeneralPrefsWindowController(QObject* parent)
    : DXStandardPreferencePane({FWTGeneralPaneIdentifier, QStringLiteral("PreferencePanes/FWTGeneral"),
                                QStringLiteral("FWTGeneralPrefs"), QStringLiteral("General"),
                                QStringLiteral("FWTGeneralPrefs"), 0.5},
                               parent) {
    localize();
}

QString FWTGeneralPrefsWindowController::paneName() const { return texts().name; }
QString FWTGeneralPrefsWindowController::paneToolTip() const { return texts().toolTip; }

// The value is read and dropped; storing is left to the binding made in loadNib.
void FWTGeneralPrefsWindowController::magnificationCheckbox() {
    (void)platform::UserDefaults::standardUserDefaults().boolForKey(FWTTimelineMagnificationKey);
}

// Invokes the method registered for "FWTAppDelegate"; a result that does not convert to true, as
// when nothing is registered, reads as false.
bool FWTGeneralPrefsWindowController::hasQuartzExtremeSupport() const {
    return DXPreferencesHost::perform(QStringLiteral("FWTAppDelegate"), QStringLiteral("hasQuartzExtremeSupport"))
        .toBool();
}

std::unique_ptr<QWidget> FWTGeneralPrefsWindowController::loadNib(const QString& nibName) {
    if (nibName != QStringLiteral("FWTGeneralPrefs")) {
        return nullptr;
    }
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 20);
    auto* magnification = new QCheckBox(texts().magnification, page.get());
    magnification->setObjectName(QStringLiteral("magnificationCheckbox"));
    // Works both ways: a click stores the default, and a change of the default updates the box, as
    // the test shows.
    bindCheckBoxToDefault(magnification, FWTTimelineMagnificationKey);
    connect(magnification, &QCheckBox::clicked, this, [this] { magnificationCheckbox(); });
    auto* note = new QLabel(texts().magnificationNote, page.get());
    note->setWordWrap(true);
    note->setIndent(22);
    QFont small = note->font();
    // The note gets 85% of its font's size, so 13 pt becomes 11.05 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    // Magnifying redraws the timeline's cells live: it needs the hardware's composing.
    magnification->setEnabled(hasQuartzExtremeSupport());
    layout->addWidget(magnification);
    layout->addWidget(note);
    // The stretch keeps the box and the note at the top of the page.
    layout->addStretch();
    page->setMinimumSize(480, 140);
    return page;
}
