/*
 * Builds the Debug pane's page of eight level pop-ups, one per log domain, and keeps each pop-up,
 * its user-defaults key and the applied log level in step. loadNib makes the pop-ups in domain
 * order, so a pop-up's index in m_popups is its domain number and also indexes logDomainKeys;
 * awakeFromNib then selects each one from the stored level. A user's choice goes through
 * setLogLevel, which stores or removes the key and hands the level to DXLogSetDomainLevel.
 */
#include "FWTDebugPrefs.h"

#include "DXLog.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

// Localized texts shared by every instance and filled by localize.
struct Texts {
    QString name;
    QString toolTip;
    QStringList domainTitles;
    QStringList levelTitles; // item 0, then levels −1 upward
};

Texts& texts() {
    static Texts t;
    return t;
}

} // namespace

void FWTDebugPrefs::localize() {
    // The static initializer runs the lambda only on the first call, so later panes reuse the same
    // texts.
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("Debug"));
        texts().toolTip = preferenceString(QStringLiteral("Various Debugging Settings"));
        for (const char* title :
             {"Sources:", "Loading:", "Saving:", "Capturing:", "Undo:", "Pasteboard:", "Export:", "Movie:"}) {
            texts().domainTitles.append(preferenceString(QString::fromLatin1(title)));
        }
        // Eight titles, one per item: item i stands for level i − 2, so "-1 (silent)" is item 1
        // and "5" is item 7.
        texts().levelTitles = {preferenceString(QStringLiteral("Default")),
                               preferenceString(QStringLiteral("-1 (silent)")),
                               preferenceString(QStringLiteral("0 (silent)")),
                               preferenceString(QStringLiteral("1 (errors and warnings)")),
                               preferenceString(QStringLiteral("2 (progress)")),
                               preferenceString(QStringLiteral("3 (details)")),
                               QStringLiteral("4"),
                               QStringLiteral("5")};
        return true;
    }();
    (void)once;
}

FWTDebugPrefs::FWTDebugPrefs(QObject* parent)
    : DXStandardPreferencePane({FWTDebugPaneIdentifier, QStringLiteral("PreferencePanes/FWTDebug"),
                                QStringLiteral("FWTDebugPrefs"), QStringLiteral("ToolbarAdvanced"), QString(), 0},
                               parent) {
    localize();
}

QString FWTDebugPrefs::paneName() const { return texts().name; }
QString FWTDebugPrefs::paneToolTip() const { return texts().toolTip; }

const QStringList& FWTDebugPrefs::logDomainKeys() {
    static const QStringList keys = {QStringLiteral("FWTLogDomainSources"), QStringLiteral("FWTLogDomainLoading"),
                                     QStringLiteral("FWTLogDomainSaving"),  QStringLiteral("FWTLogDomainCapturing"),
                                     QStringLiteral("FWTLogDomainUndo"),    QStringLiteral("FWTLogDomainPasteboard"),
                                     QStringLiteral("FWTLogDomainExport"),  QStringLiteral("FWTLogDomainMovie")};
    return keys;
}

// Null for a domain outside 0..size−1, and for any domain before loadNib has filled m_popups.
QComboBox* FWTDebugPrefs::popupForDomain(int domain) const {
    return domain >= 0 && domain < m_popups.size() ? m_popups[domain] : nullptr;
}

void FWTDebugPrefs::updatePopups() {
    const platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    for (int domain = 0; domain < m_popups.size(); ++domain) {
        // An absent key selects item 0; a stored level L selects item L + 2, so a stored 3 selects
        // item 5.
        const QVariant stored = defaults.objectForKey(logDomainKeys()[domain]);
        // A stored level the pop-up has no item for selects nothing.
        m_popups[domain]->setCurrentIndex(stored.isValid() ? int(defaults.integerForKey(logDomainKeys()[domain])) + 2
                                                           : 0);
    }
}

void FWTDebugPrefs::setLogLevel(QComboBox* sender) {
    // A sender that is none of the pop-ups, null included, gives −1 and changes nothing.
    const int domain = int(m_popups.indexOf(sender));
    if (domain < 0) {
        return;
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const int item = sender->currentIndex();
    long level = 1;
    // Item −1, meaning no selection, also takes this branch.
    if (item <= 0) {
        // The key gone, the domain runs at the level the application uses without it.
        defaults.removeObjectForKey(logDomainKeys()[domain]);
    } else {
        // For example, item 5 stores and applies level 3.
        level = item - 2;
        defaults.setInteger(level, logDomainKeys()[domain]);
    }
    // When the key has been removed, the level 1 set above is the one applied.
    DXLogSetDomainLevel(static_cast<unsigned long>(domain), level);
}

std::unique_ptr<QWidget> FWTDebugPrefs::loadNib(const QString& nibName) {
    if (nibName != QStringLiteral("FWTDebugPrefs")) {
        return nullptr;
    }
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QFormLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 20);
    // Object names by domain; the array's eight entries must match the order and count of
    // logDomainKeys.
    const char* const names[] = {"ibSourcesPopup", "ibLoadingPopup",    "ibSavingPopup", "ibCapturingPopup",
                                 "ibUndoPopup",    "ibPasteboardPopup", "ibExportPopup", "ibMoviePopup"};
    for (int domain = 0; domain < logDomainKeys().size(); ++domain) {
        auto* popup = new QComboBox(page.get());
        popup->setObjectName(QString::fromLatin1(names[domain]));
        popup->addItems(texts().levelTitles);
        // Only the user's choices act, not the pop-ups being set from the stored levels.
        connect(popup, &QComboBox::activated, this, [this, popup] { setLogLevel(popup); });
        layout->addRow(texts().domainTitles.value(domain), popup);
        m_popups.append(popup);
    }
    // The width is fixed at 480 while the height follows the rows.
    page->setMinimumSize(480, page->sizeHint().height());
    return page;
}

// Runs once the page exists, so the pop-ups can be set from the stored levels.
void FWTDebugPrefs::awakeFromNib() {
    // No background gradient on this page.
    updatePopups();
}
