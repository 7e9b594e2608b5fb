/*
 * Builds and runs the Software Update pane. The build's feed type picks a BuildKind, which decides
 * the explanatory text and whether the pre-release checkbox can be used. loadNib builds the page
 * and keeps pointers to its label, checkbox and details button, and awakeFromNib, which needs
 * them, fills them in afterwards. A listener on the user defaults keeps two pairs of keys in step.
 * checkNow makes an updater by class name, and the details popover is tracked through a QPointer
 * so it can be opened again once it is gone.
 */
#include "DXPrefsSoftwareUpdate.h"

#include "Bundle.h"
#include "DXFeedParameterController.h"
#include "DXLog.h"
#include "DXPreferencesHost.h"
#include "DXPrefsSoftwareUpdateProfileDataViewControllerViewController.h"
#include "InfoPlist.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString StringsTable = QStringLiteral("DXPrefsSoftwareUpdate");

// The check intervals offered, in seconds.
const QList<std::pair<qint64, const char*>>& intervals() {
    // Pairs of interval in seconds and an English title that is also the strings-table key; the
    // order here is the combo box order, so index 1 is the Daily item.
    static const QList<std::pair<qint64, const char*>> list = {
        {3600, "Hourly"}, {86400, "Daily"}, {604800, "Weekly"}, {2592000, "Monthly"}};
    return list;
}

} // namespace

DXPrefsSoftwareUpdate::BuildKind DXPrefsSoftwareUpdate::buildKind() {
    // Seeding feeds give Seeding, beta feeds PreRelease, and any other feed type Release.
    switch (DXFeedParameterController::buildFeedType()) {
    case DXFeedTypeSeeding:
        return BuildKind::Seeding;
    case DXFeedTypeBeta:
        return BuildKind::PreRelease;
    default:
        return BuildKind::Release;
    }
}

DXPrefsSoftwareUpdate::DXPrefsSoftwareUpdate(QObject* parent) : DXPrefsSoftwareUpdate(buildKind(), parent) {}

DXPrefsSoftwareUpdate::DXPrefsSoftwareUpdate(BuildKind kind, QObject* parent)
    : DXStandardPreferencePane(
        {DXPrefsSoftwareUpdatePaneIdentifier, QStringLiteral("PreferencePanes/DXPrefsSoftwareUpdate"),
         QStringLiteral("DXPrefsSoftwareUpdate"), QString(), QStringLiteral("DXPrefsSoftwareUpdate"), 0.3},
        parent),
      m_kind(kind) {
    // Listens from construction on, so default changes are mirrored even before the page is
    // loaded.
    registerForKeyValueObserving();
    m_runningBetaVersion = kind != BuildKind::Release;
}

DXPrefsSoftwareUpdate::~DXPrefsSoftwareUpdate() {
    unregisterFromKeyValueObserving();
    // The popover is a window of its own; closing it here keeps it from outliving the pane, and
    // does nothing when none is open.
    closeDetailsWindow();
}

QString DXPrefsSoftwareUpdate::localized(const QString& key, const QString& fallback) const {
    return bundle()->localizedString(key, fallback, StringsTable);
}

QString DXPrefsSoftwareUpdate::paneName() const { return localized(QStringLiteral("Software Update")); }
QString DXPrefsSoftwareUpdate::paneToolTip() const { return localized(QStringLiteral("Check for new versions")); }

void DXPrefsSoftwareUpdate::registerForKeyValueObserving() {
    m_observation = connect(&platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged,
                            this, [this](const QString& key) { defaultChanged(key); });
}

void DXPrefsSoftwareUpdate::unregisterFromKeyValueObserving() { disconnect(m_observation); }

// Only two keys are acted on, and neither write below sets one of them, so a change made here
// never comes back and loops.
void DXPrefsSoftwareUpdate::defaultChanged(const QString& key) {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    if (key == DXSoftwareUpdateCheckBetaVersionKey) {
        showBetaVersions();
    } else if (key == UpdraftScheduledCheckInterval) {
        // Mirrors the updater's interval into the pane's own interval key, including each time the
        // combo box writes it.
        defaults.setObject(defaults.objectForKey(UpdraftScheduledCheckInterval), DXSoftwareUpdateCheckIntervalKey);
    }
}

void DXPrefsSoftwareUpdate::showBetaVersions() {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // Copies the pre-release choice into the updater's automatic-update key: on turns automatic
    // updates on, off turns them off.
    defaults.setBool(defaults.boolForKey(DXSoftwareUpdateCheckBetaVersionKey), UpdraftAutomaticallyUpdate);
}

void DXPrefsSoftwareUpdate::checkNow() {
    QObject* updater = DXPreferencesHost::makeObject(QStringLiteral("UDUpdater"), this);
    if (!updater) {
        DXLog(QStringLiteral(
                  "%s - The updater class UDUpdater could not be made: the software-update package must be installed."),
              "-[DXPrefsSoftwareUpdate checkNow:]");
        return;
    }
    // The updater goes when its check has been presented.
    connect(updater, SIGNAL(checkFinished()), updater, SLOT(deleteLater()));
    // A string-based call, so a missing or differently typed checkForUpdates shows up as false at
    // run time; the updater then never emits checkFinished, hence the explicit deleteLater.
    if (!QMetaObject::invokeMethod(updater, "checkForUpdates", Q_ARG(QObject*, this))) {
        DXLog(QStringLiteral("%s - The updater does not answer checkForUpdates:."),
              "-[DXPrefsSoftwareUpdate checkNow:]");
        updater->deleteLater();
    }
}

void DXPrefsSoftwareUpdate::showDetailsWindow() {
    // Does nothing while a popover is still alive or before loadNib has made the button, so
    // repeated clicks never stack popovers.
    if (m_profilePopover || !m_detailsButton) {
        return;
    }
    auto* popover = new DXPrefsSoftwareUpdateProfileDataViewControllerViewController(this, m_detailsButton->window());
    // Closing deletes the popover, and its deletion clears m_profilePopover through the QPointer.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->adjustSize();
    // Above the button's upper edge, centred on it.
    const QPoint top = m_detailsButton->mapToGlobal(QPoint(m_detailsButton->width() / 2, 0));
    // Example: a button top centre at global (300, 200) and a 440 by 260 popover give (80, -60),
    // so the popover's bottom edge sits on the button's top.
    popover->move(top.x() - popover->width() / 2, top.y() - popover->height());
    popover->show();
    m_profilePopover = popover;
}

void DXPrefsSoftwareUpdate::closeDetailsWindow() {
    if (m_profilePopover) {
        // close() on a delete-on-close widget deletes it later, from the event loop, so the
        // QPointer would stay set until then.
        m_profilePopover->close();
    }
    // Clearing it now lets showDetailsWindow open a new popover at once.
    m_profilePopover = nullptr;
}

std::unique_ptr<QWidget> DXPrefsSoftwareUpdate::loadNib(const QString& nibName) {
    // Only the pane's own page name is built; any other name gives no widget.
    if (nibName != QStringLiteral("DXPrefsSoftwareUpdate")) {
        return nullptr;
    }
    // Every widget below has page as its Qt parent, so the returned pointer owns the whole page;
    // the raw member pointers point into it.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 20);
    m_descriptiveLabel = new QLabel(page.get());
    m_descriptiveLabel->setObjectName(QStringLiteral("descriptiveText"));
    m_descriptiveLabel->setWordWrap(true);
    layout->addWidget(m_descriptiveLabel);

    auto* form = new QFormLayout;
    auto* interval = new QComboBox(page.get());
    interval->setObjectName(QStringLiteral("checkInterval"));
    for (const auto& [seconds, title] : intervals()) {
        interval->addItem(localized(QString::fromLatin1(title)), seconds);
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // A stored value not among the item data makes findData give -1, which selects index 1, the
    // Daily item.
    const int current = interval->findData(defaults.integerForKey(UpdraftScheduledCheckInterval));
    interval->setCurrentIndex(current < 0 ? 1 : current);
    // activated fires only on a user choice, not on the setCurrentIndex above, so loading the page
    // never writes the default; a write then reaches defaultChanged.
    connect(interval, &QComboBox::activated, this, [interval] {
        platform::UserDefaults::standardUserDefaults().setInteger(interval->currentData().toLongLong(),
                                                                  UpdraftScheduledCheckInterval);
    });
    form->addRow(localized(QStringLiteral("Check for updates:")), interval);
    layout->addLayout(form);

    auto* profile = new QCheckBox(localized(QStringLiteral("Include anonymous system profile")), page.get());
    profile->setObjectName(QStringLiteral("sendProfile"));
    bindCheckBoxToDefault(profile, UpdraftSendSystemProfile);
    m_betaCheckBox = new QCheckBox(localized(QStringLiteral("Also look for pre-release versions")), page.get());
    m_betaCheckBox->setObjectName(QStringLiteral("betaVersions"));
    bindCheckBoxToDefault(m_betaCheckBox, DXSoftwareUpdateCheckBetaVersionKey);
    layout->addWidget(profile);
    layout->addWidget(m_betaCheckBox);

    auto* buttons = new QHBoxLayout;
    m_detailsButton = new QPushButton(localized(QStringLiteral("Details…")), page.get());
    m_detailsButton->setObjectName(QStringLiteral("detailsButton"));
    connect(m_detailsButton, &QPushButton::clicked, this, [this] { showDetailsWindow(); });
    auto* check = new QPushButton(localized(QStringLiteral("Check Now")), page.get());
    check->setObjectName(QStringLiteral("checkNowButton"));
    connect(check, &QPushButton::clicked, this, [this] { checkNow(); });
    buttons->addWidget(m_detailsButton);
    buttons->addStretch();
    buttons->addWidget(check);
    layout->addLayout(buttons);
    page->setMinimumWidth(520);
    return page;
}

// Must run after loadNib, since it writes to the label and the checkbox made there.
void DXPrefsSoftwareUpdate::awakeFromNib() {
    DXStandardPreferencePane::awakeFromNib();
    QString text;
    // Only a release build lets the user opt into pre-release versions; the other texts say those
    // builds already look for them, so the checkbox is disabled.
    if (m_kind == BuildKind::Release) {
        m_enableBetaVersionOption = true;
        text = QStringLiteral(
            "Software Update will automatically check with the Draxo Software server for new versions of %@ "
            "depending on the settings below.");
    } else {
        m_enableBetaVersionOption = false;
        text = m_kind == BuildKind::Seeding
                   ? QStringLiteral("You are running a seeding version of %@. To keep you up to date Software Update "
                                    "will automatically "
                                    "look for a new pre-release (nightly builds) or release version every hour.")
                   : QStringLiteral(
                       "You are running a pre-release version of %@. To keep you up to date Software Update will "
                       "automatically look for a new pre-release or release version once a day.");
    }
    // The English text is its own lookup key; %@ is replaced after the lookup, so a translation
    // keeps the placeholder and still gets the product name.
    m_descriptiveText = localized(text).replace(QStringLiteral("%@"), InfoPlist::fullProductName());
    m_descriptiveLabel->setText(m_descriptiveText);
    m_betaCheckBox->setEnabled(m_enableBetaVersionOption);
    contentView()->setMinimumHeight(contentView()->sizeHint().height());
}
