/*
 * Lets the user pick a graphics application for editing frames, keeps its path in the user
 * defaults under FWTGraphicsApplicationPathKey, and shows its display name and icon. The
 * constructor and every choice run updateGraphicsAppData, which derives the name and icon from the
 * stored path and passes them to setters that refresh the labels and emit
 * graphicsApplicationChanged. The labels exist only after loadNib, so showGraphicsApplication does
 * nothing before then, and loadNib calls it once to fill them.
 */
#include "FWTHelpersPrefs.h"

#include "LocalizedString.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

struct Texts {
    QString name;
    QString toolTip;
    QString choose;
    QString heading;
    QString none;
    QString chooseButton;
};

Texts& texts() {
    static Texts t;
    return t;
}

// One replacement chooser for the whole process; it stays empty until
// setApplicationChooserForTesting sets it, and while empty the file dialog is used.
FWTHelpersPrefs::ApplicationChooser& chooser() {
    static FWTHelpersPrefs::ApplicationChooser instance;
    return instance;
}

// Programs on this desktop: their .desktop entries, or any executable file.
QString chooseWithFilePanel(QWidget* parent, const QString& prompt) {
    QFileDialog panel(parent);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setLabelText(QFileDialog::Accept, prompt);
    // The dialog opens in the system's directory of .desktop entries.
    panel.setDirectory(QStringLiteral("/usr/share/applications"));
    panel.setNameFilters({QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")});
    // Cancelling, or accepting with nothing selected, gives an empty path, which
    // selectGraphicsApplication treats as no choice.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return {};
    }
    return panel.selectedFiles().constFirst();
}

} // namespace

void FWTHelpersPrefs::localize() {
    static const bool once = [] {
        texts().name = preferenceString(QStringLiteral("Helpers"));
        texts().toolTip = preferenceString(QStringLiteral("Applications to be used with Framewright"));
        // This prompt is looked up with platform::localizedString under "FWTApplication" rather
        // than through preferenceString.
        texts().choose = platform::localizedString(QStringLiteral("FWTApplication"), QStringLiteral("Choose"));
        texts().heading = preferenceString(QStringLiteral("Graphics application for editing frames:"));
        texts().none = preferenceString(QStringLiteral("No application chosen"));
        texts().chooseButton = preferenceString(QStringLiteral("Choose…"));
        return true;
    }();
    (void)once;
}

FWTHelpersPrefs::FWTHelpersPrefs(QObject* parent)
    : DXStandardPreferencePane({FWTHelpersPaneIdentifier, QStringLiteral("PreferencePanes/FWTHelpers"),
                                QStringLiteral("FWTHelpersPrefs"), QStringLiteral("ToolbarAppsFolderIcon"),
                                QStringLiteral("FWTHelpersPrefs"), 0.5},
                               parent) {
    localize();
    // Fills the name and icon from the stored path before any page exists; the labels are filled
    // later by loadNib.
    updateGraphicsAppData();
}

QString FWTHelpersPrefs::paneName() const { return texts().name; }
QString FWTHelpersPrefs::paneToolTip() const { return texts().toolTip; }

void FWTHelpersPrefs::setApplicationChooserForTesting(ApplicationChooser replacement) {
    // Replaces the chooser for every instance; an empty chooser brings the file dialog back.
    chooser() = std::move(replacement);
}

QString FWTHelpersPrefs::graphicsApplicationPath() const {
    return platform::UserDefaults::standardUserDefaults().stringForKey(FWTGraphicsApplicationPathKey);
}

void FWTHelpersPrefs::selectGraphicsApplication() {
    // Both choosers get the pane's content view as parent and the same prompt.
    const QString path =
        chooser() ? chooser()(contentView(), texts().choose) : chooseWithFilePanel(contentView(), texts().choose);
    // An empty path leaves the stored path and the shown application unchanged.
    if (path.isEmpty()) {
        return;
    }
    platform::UserDefaults::standardUserDefaults().setObject(path, FWTGraphicsApplicationPathKey);
    updateGraphicsAppData();
}

void FWTHelpersPrefs::updateGraphicsAppData() {
    const QString path = graphicsApplicationPath();
    if (path.isEmpty()) {
        setGraphicsApplicationName(QString());
        setGraphicsApplicationIcon(QIcon());
        return;
    }
    setGraphicsApplicationName(platform::Workspace::displayNameForApplication(path));
    setGraphicsApplicationIcon(getGraphicsApplicationIcon());
}

// Falls back to the image systemImageNamed gives for "NSDefaultApplicationIcon" when the file
// yields none; if that is null too, the result is an empty icon.
QIcon FWTHelpersPrefs::getGraphicsApplicationIcon() {
    const QString path = platform::UserDefaults::standardUserDefaults().stringForKey(FWTGraphicsApplicationPathKey);
    QIcon icon = path.isEmpty() ? QIcon() : platform::Workspace::iconForFile(path);
    if (icon.isNull()) {
        icon = systemImageNamed(QStringLiteral("NSDefaultApplicationIcon"));
    }
    if (icon.isNull()) {
        return {};
    }
    // Takes the icon at up to 128×128 and scales it to fit 128×128 while keeping its shape: a
    // 32×32 pixmap becomes 128×128, and a 128×64 one stays 128×64.
    return QIcon(icon.pixmap(128, 128).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void FWTHelpersPrefs::setGraphicsApplicationName(const QString& name) {
    // Both tests are needed because a null and an empty QString compare equal, so going from null
    // to empty still counts as a change and emits.
    if (name == m_graphicsApplicationName && name.isNull() == m_graphicsApplicationName.isNull()) {
        return;
    }
    m_graphicsApplicationName = name;
    showGraphicsApplication();
    emit graphicsApplicationChanged();
}

// There is no sameness check here: each call refreshes the labels and emits.
void FWTHelpersPrefs::setGraphicsApplicationIcon(const QIcon& icon) {
    m_graphicsApplicationIcon = icon;
    showGraphicsApplication();
    emit graphicsApplicationChanged();
}

void FWTHelpersPrefs::showGraphicsApplication() {
    if (!m_nameLabel) {
        return;
    }
    m_nameLabel->setText(m_graphicsApplicationName.isEmpty() ? texts().none : m_graphicsApplicationName);
    // The label gets a 64×64 pixmap of the icon, and a null icon clears it.
    m_iconLabel->setPixmap(m_graphicsApplicationIcon.isNull() ? QPixmap() : m_graphicsApplicationIcon.pixmap(64, 64));
}

std::unique_ptr<QWidget> FWTHelpersPrefs::loadNib(const QString& nibName) {
    if (nibName != QStringLiteral("FWTHelpersPrefs")) {
        return nullptr;
    }
    auto page = std::make_unique<QWidget>();
    page->setObjectName(nibName);
    auto* layout = new QGridLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(new QLabel(texts().heading, page.get()), 0, 0, 1, 3);
    m_iconLabel = new QLabel(page.get());
    m_iconLabel->setObjectName(QStringLiteral("graphicsApplicationIcon"));
    m_iconLabel->setFixedSize(64, 64);
    m_nameLabel = new QLabel(page.get());
    m_nameLabel->setObjectName(QStringLiteral("graphicsApplicationName"));
    auto* choose = new QPushButton(texts().chooseButton, page.get());
    choose->setObjectName(QStringLiteral("chooseButton"));
    connect(choose, &QPushButton::clicked, this, [this] { selectGraphicsApplication(); });
    layout->addWidget(m_iconLabel, 1, 0);
    layout->addWidget(m_nameLabel, 1, 1);
    layout->addWidget(choose, 1, 2);
    // Column 1, the name, takes the spare width, and row 2 pushes the rows to the top.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    page->setMinimumSize(480, 140);
    // The labels exist now, so the values the constructor set are shown.
    showGraphicsApplication();
    return page;
}
