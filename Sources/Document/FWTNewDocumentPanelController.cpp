/*
 * Runs the new-document sheet, a widget-based save dialog that carries a bold message line, the
 * preset views as its accessory, and a validity callback that keeps Create from finishing.
 * openNewDocumentPanel resets the results, proposes a folder and a free file name, and opens the
 * panel; panelDidEnd then fills in the chosen URL and the cancel flag, stores the last folder and
 * the valid preset in user defaults, and calls newMovieSheetDidClose on the window controller.
 * While the panel is open, the preset views call back through the delegate methods to move the
 * panel's folder, revalidate and resize the accessory. setSavePanel holds the single panel and
 * schedules the old one for deletion.
 */
#include "FWTNewDocumentPanelController.h"

#include "FWTMovieDocumentWindowController.h"

#include "DXPathUtils.h"
#include "DXTracker.h"
#include "FWTMoviePreset.h"
#include "FWTMoviePresets.h"
#include "FWTMoviePresetsViews.h"
#include "LocalizedString.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Kept without a dot, because it serves as the name filter's pattern, the default suffix and the
// name-clash check.
const QString MovieExtension = QStringLiteral("mov");

} // namespace

FWTNewDocumentSavePanel::FWTNewDocumentSavePanel(QWidget* parent, std::function<bool()> isValid)
    : QFileDialog(parent), m_isValid(std::move(isValid)) {
    setObjectName(QStringLiteral("newDocumentSavePanel"));
    // The message and accessory rows are added to the dialog's own widget layout, which a native
    // dialog would not show.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void FWTNewDocumentSavePanel::accept() {
    // With no callback the panel accepts freely. On false it stays open and the preset views show
    // the problem.
    if (m_isValid && !m_isValid()) {
        return; // the preset views show what is wrong
    }
    QFileDialog::accept();
}

void FWTNewDocumentSavePanel::setMessage(const QString& message) {
    // The label is made once, on the first call, as a new bottom row spanning all columns. Without
    // a grid layout the text is dropped and message() stays empty.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!m_message && grid) {
        m_message = new QLabel(this);
        m_message->setObjectName(QStringLiteral("savePanelMessage"));
        QFont bold = m_message->font();
        bold.setBold(true);
        m_message->setFont(bold);
        grid->addWidget(m_message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (m_message) {
        m_message->setText(message);
    }
}

QString FWTNewDocumentSavePanel::message() const { return m_message ? m_message->text() : QString(); }

void FWTNewDocumentSavePanel::setAccessoryView(QWidget* view) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Setting the same view again, or having no grid layout, does nothing.
    if (m_accessory == view || !grid) {
        return;
    }
    if (m_accessory) {
        grid->removeWidget(m_accessory);
        m_accessory->hide();
        // Unparented so that deleting the panel does not delete a view that belongs to the preset
        // views.
        m_accessory->setParent(nullptr);
    }
    m_accessory = view;
    if (view) {
        // The preset views place their fields themselves: the view keeps the size they give it.
        if (!view->size().isEmpty()) {
            view->setMinimumSize(view->size());
        }
        // Rows stack in call order, so a message set first stays above the accessory.
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
        view->show();
    }
}

FWTNewDocumentPanelController::FWTNewDocumentPanelController(FWTMovieDocumentWindowController* windowController)
    : m_windowController(windowController), m_settingsViewController(std::make_unique<FWTMoviePresetsViews>()) {}

FWTNewDocumentPanelController::~FWTNewDocumentPanelController() {
    // Done first, so the accessory is taken back before the preset views clean up. The delegate is
    // then cleared so no callback reaches this destroyed controller.
    setSavePanel(nullptr);
    if (m_settingsViewController) {
        m_settingsViewController->setDelegate(nullptr);
        m_settingsViewController->cleanup();
    }
}

void FWTNewDocumentPanelController::setSavePanel(FWTNewDocumentSavePanel* panel) {
    // Setting the current panel again is a no-op and must not delete it.
    if (m_savePanel == panel) {
        return;
    }
    if (m_savePanel) {
        // The accessory belongs to the preset views: take it back before the panel goes.
        m_savePanel->setAccessoryView(nullptr);
        // Disconnecting drops the finished → panelDidEnd link. Deletion is deferred, which also
        // covers being called from the panel's own signal.
        m_savePanel->disconnect(this);
        m_savePanel->deleteLater();
    }
    m_savePanel = panel;
}

QString FWTNewDocumentPanelController::proposedFolder(const FWTMoviePreset* preset) {
    // Falls back in order: preset "Path", the last folder saved in user defaults, the Movies
    // location, then home.
    QString folder = preset ? preset->objectForKey(FWTDocumentSettingPath).toString() : QString();
    if (folder.isEmpty()) {
        folder = platform::UserDefaults::standardUserDefaults().objectForKey(LastRootDirectoryKey).toString();
    }
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    }
    // Only the final candidate is checked. A stored folder that no longer exists, or an empty
    // Movies location, leads to the home folder.
    if (folder.isEmpty() || !QFileInfo(DXPathUtils::stringByStandardizingPath(folder)).isDir()) {
        folder = QDir::homePath();
    }
    return DXPathUtils::stringByStandardizingPath(folder);
}

QString FWTNewDocumentPanelController::defaultFileName(const QString& folder, const QString& baseName) {
    const QDir dir(folder);
    QString name = baseName;
    // For example, with "Clip.mov" and "Clip 2.mov" present, the loop tries "Clip 2" and then
    // returns "Clip 3". Only names ending in .mov count as taken.
    for (int number = 2; QFileInfo::exists(dir.filePath(name + QLatin1Char('.') + MovieExtension)); ++number) {
        name = QStringLiteral("%1 %2").arg(baseName).arg(number);
    }
    return name;
}

void FWTNewDocumentPanelController::openNewDocumentPanel() {
    // Re-entry guard; panelDidEnd clears the flag.
    if (m_modalSessionRunning) {
        return;
    }
    const FWTMoviePreset* preset = m_settingsViewController->selectedDocumentSetting();
    QWidget* window = m_windowController ? m_windowController->window() : nullptr;
    // The callback runs the preset checks on this controller. Parenting the panel to the window
    // makes it window-modal, and with no window it is application-modal instead.
    auto* panel = new FWTNewDocumentSavePanel(window, [this] { return checkChosenMoviePreset(); });
    setSavePanel(panel);
    m_modalSessionRunning = true;
    m_saveCanceled = false;
    // Stale results from an earlier sheet are cleared before this one can fill them.
    m_chosenUrl.clear();
    const QString message = text("Give your new Clip a File Name and select a Preset:");
    panel->setWindowTitle(message);
    panel->setMessage(message);
    panel->setLabelText(QFileDialog::Accept, text("Create"));
    // The delegate is set before the accessory is added, so selection and size callbacks reach
    // this controller.
    m_settingsViewController->setDelegate(this);
    panel->setAccessoryView(m_settingsViewController->savePanelAccessoryView());

    const QString folder = proposedFolder(preset);
    panel->setNameFilter(QStringLiteral("%1 (*.%2)").arg(text("Movie"), MovieExtension));
    panel->setDefaultSuffix(MovieExtension);
    panel->setDirectory(folder);
    // The name is made free in the proposed folder only. A later folder change from the preset
    // selection does not recompute it.
    panel->selectFile(defaultFileName(folder, text("Framewright Clip")));
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(panel, &QDialog::finished, this, &FWTNewDocumentPanelController::panelDidEnd);
    // Returns at once; the results arrive through panelDidEnd.
    panel->open();
}

QUrl FWTNewDocumentPanelController::chosenMovieFileURL() const { return m_chosenUrl; }

QString FWTNewDocumentPanelController::chosenMovieFilePath() const { return m_chosenUrl.toLocalFile(); }

std::shared_ptr<FWTMoviePreset> FWTNewDocumentPanelController::chosenMoviePreset() const {
    const FWTMoviePreset* preset = m_settingsViewController->selectedDocumentSetting();
    return preset ? preset->copy() : nullptr;
}

bool FWTNewDocumentPanelController::checkChosenMoviePreset() {
    FWTMoviePreset* preset = m_settingsViewController->selectedDocumentSetting();
    // With no selected preset the check fails, so Create stays refused.
    if (!preset) {
        return false;
    }
    bool valid = true;
    const auto check = [&](bool (FWTMoviePreset::*validate)(QVariant*, platform::Error*), const QVariant& current) {
        // Only the error decides: a non-null error marks the preset invalid and the validator's
        // bool result is ignored. Every check runs even after one fails.
        QVariant value = current; // what a validator would coerce is not written back
        platform::Error error;
        (preset->*validate)(&value, &error);
        if (!error.isNull()) {
            valid = false;
        }
    };
    check(&FWTMoviePreset::validateWidth, preset->objectForKey(FWTDocumentSettingWidth));
    check(&FWTMoviePreset::validateHeight, preset->objectForKey(FWTDocumentSettingHeight));
    // The cast selects this one overload of validatePixelAspectRatio.
    check(static_cast<bool (FWTMoviePreset::*)(QVariant*, platform::Error*)>(&FWTMoviePreset::validatePixelAspectRatio),
          preset->objectForKey(FWTDocumentSettingPixelAspectRatio));
    check(&FWTMoviePreset::validateFrameRate, preset->objectForKey(FWTDocumentSettingFrameRate));
    // The start offset comes from startOffset() rather than from a settings key.
    check(&FWTMoviePreset::validateStartOffset, preset->startOffset());
    check(&FWTMoviePreset::validateExportSettingID, preset->objectForKey(FWTDocumentSettingExportSettingID));
    check(&FWTMoviePreset::validatePreviewSettingID, preset->objectForKey(FWTDocumentSettingPreviewSettingID));
    return valid;
}

void FWTNewDocumentPanelController::rememberChosenPreset(const FWTMoviePreset& preset) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const auto store = [&](const QString& key, const QVariant& value) {
        // Invalid or null values remove the key, so a value left from an earlier preset does not
        // linger in defaults.
        if (value.isValid() && !value.isNull()) {
            defaults.setObject(value, key);
        } else {
            defaults.removeObjectForKey(key);
        }
    };
    store(FWTChosenMoviePresetIDKey, preset.objectForKey(FWTDocumentSettingID));
    for (const QString& key :
         {FWTDocumentSettingPixelAspectRatioSettingID, FWTDocumentSettingPixelAspectRatio, FWTDocumentSettingWidth,
          FWTDocumentSettingHeight, FWTDocumentSettingFrameRate, FWTDocumentSettingIsTimeUnitFrames,
          FWTDocumentSettingStartFrameOffset, FWTDocumentSettingStartTimeCode, FWTDocumentSettingExportSettingID,
          FWTDocumentSettingPreviewSettingID}) {
        store(key, preset.objectForKey(key));
    }
    // Records the preset's name as a "DocumentPreset" event.
    DXTracker::sharedTracker().trackEvent(QStringLiteral("DocumentPreset"),
                                          preset.objectForKey(FWTDocumentSettingName).toString());
}

void FWTNewDocumentPanelController::panelDidEnd(int result) {
    if (result == QDialog::Accepted) {
        m_saveCanceled = false;
        // Takes the first selected file. Its folder becomes the last folder that proposedFolder
        // falls back to next time.
        const QStringList files = m_savePanel ? m_savePanel->selectedFiles() : QStringList();
        m_chosenUrl = files.isEmpty() ? QUrl() : QUrl::fromLocalFile(files.first());
        if (!m_chosenUrl.isEmpty()) {
            platform::UserDefaults::standardUserDefaults().setObject(
                QFileInfo(m_chosenUrl.toLocalFile()).absolutePath(), LastRootDirectoryKey);
        }
        // The preset is remembered only when it still passes every validation.
        if (checkChosenMoviePreset()) {
            rememberChosenPreset(*m_settingsViewController->selectedDocumentSetting());
        }
    } else {
        // Any other result, including the reject issued by terminate, counts as cancelled.
        m_saveCanceled = true;
    }
    if (m_windowController) {
        // The results are already set when the window controller is told. isModalSessionRunning
        // still returns true during newMovieSheetDidClose.
        m_windowController->newMovieSheetDidClose();
    }
    m_modalSessionRunning = false;
}

void FWTNewDocumentPanelController::terminate() {
    if (m_savePanel) {
        // The reject ends the sheet through panelDidEnd as cancelled. The quit is queued to the
        // event loop rather than run now.
        m_savePanel->reject();
    }
    QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

void FWTNewDocumentPanelController::moviePresetsViewSelectionDidChange(const platform::Notification&) {
    const FWTMoviePreset* preset = m_settingsViewController->selectedDocumentSetting();
    const QString path =
        preset ? DXPathUtils::stringByStandardizingPath(preset->objectForKey(FWTDocumentSettingPath).toString())
               : QString();
    // The panel follows only an absolute preset path that differs from its current folder; empty
    // or relative paths are ignored.
    if (m_savePanel && !path.isEmpty() && QDir::isAbsolutePath(path)
        && m_savePanel->directory().absolutePath() != path) {
        m_savePanel->setDirectory(path);
    }
    // Revalidates so the fields show their messages; the result is not used here.
    checkChosenMoviePreset();
}

bool FWTNewDocumentPanelController::moviePresetsViewShouldChangeFromSize(QWidget* container, QSize, QSize newSize) {
    // Setting the minimum too keeps the grid from squeezing the container below the new size. The
    // change is always allowed.
    container->setMinimumSize(newSize);
    container->resize(newSize);
    if (m_savePanel) {
        m_savePanel->adjustSize();
    }
    return true;
}
