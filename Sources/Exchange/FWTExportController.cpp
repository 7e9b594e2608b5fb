/*
 * Drives movie export. It loads the named export settings and the available export components, and
 * offers them in a format pop-up inside a save panel, or exports straight into a folder. The
 * chosen entry becomes m_selectedExportSetting, which also sets the panel's filter and default
 * suffix. exportToFile clones the movie and runs the exporter on a worker queue, relaying progress
 * to the shared progress sheet on the main thread. finishExport then moves a folder result into
 * place and reports to the delegate. m_exporting keeps a second export from starting while one
 * runs.
 */
#include "FWTExportController.h"

#include "FWTExportComponentDialog.h"
#include "FWTMovieDocument.h"

#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "DXLog.h"
#include "DXProgressController.h"
#include "DXTracker.h"

#include "Dispatch.h"
#include "DispatchQueue.h"
#include "LocalizedString.h"

#include "ExportComponents.h"
#include "ExportSettingsFile.h"
#include "Movie.h"
#include "MovieExporter.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kExportLogDomain = 6;
// Every frame spans 100 movie time units, so a frame count converts to time by multiplying by this
// value.
constexpr int kTimeUnitsPerFrame = 100;

QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

// Wraps a failure as a platform error in the controller's domain and puts the affected path in its
// user info.
platform::Error exportError(int code, const QString& description, const QString& path) {
    platform::Error error = platform::Error::withDescription(FWTExportController::ErrorDomain, code, description);
    error.setUserInfoValue(platform::FilePathErrorKey, path);
    return error;
}

// Replaces `target` with the folder `source` as nearly in one step as folders allow: an
// older folder is renamed aside first and removed once the new one is in place; should the
// second rename fail, the older one goes back.
bool replaceFolder(const QString& source, const QString& target, QString* message) {
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    // The longer route through an aside name is taken only when this direct rename fails and the
    // target is an existing folder.
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    if (!QFileInfo(target).isDir()) {
        *message = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The aside name is hidden and tagged with the process id: target "Clip" in process 4242
    // becomes ".Clip.old-4242" in the same parent folder, on the same file system as the target.
    const QString aside = QFileInfo(target).dir().filePath(
        QStringLiteral(".%1.old-%2").arg(QFileInfo(target).fileName()).arg(QCoreApplication::applicationPid()));
    const QByteArray old = QFile::encodeName(aside);
    if (std::rename(to.constData(), old.constData()) != 0) {
        *message = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (std::rename(from.constData(), to.constData()) != 0) {
        *message = QString::fromLocal8Bit(std::strerror(errno));
        // Moving the old folder back leaves the target as it was when the replacement fails.
        std::rename(old.constData(), to.constData());
        return false;
    }
    // The old folder is removed only after the new one is in place.
    QDir(aside).removeRecursively();
    return true;
}

} // namespace

FWTExportController::FWTExportController(FWTMovie* movie, QWidget* window, bool exportSelectionOnly,
                                         std::optional<moviekit::ExportSetting> setting, QObject* parent)
    : QObject(parent), m_movie(movie), m_window(window), m_exportSelectionOnly(exportSelectionOnly),
      m_selectedExportSetting(std::move(setting)) {
    // Both lists are loaded up front, so the pop-up and the preset lookup can use them before any
    // panel opens.
    loadExportSettings();
    loadExportComponents();
}

FWTExportController::FWTExportController(FWTMovieDocument* document, bool exportSelectionOnly,
                                         std::optional<moviekit::ExportSetting> setting, QObject* parent)
    : FWTExportController(document ? document->theStopMotionMovie() : nullptr,
                          document ? document->windowForSheet() : nullptr, exportSelectionOnly, std::move(setting),
                          parent) {
    // Only a document saved to a local file sets this path; otherwise documentFilePath falls back
    // to the movie's own file.
    if (document && document->fileUrl().isLocalFile())
        m_documentFilePath = document->fileUrl().toLocalFile();
}

FWTExportController::~FWTExportController() {
    // m_cancel is set before the queue is destroyed, so the progress callback returns false and
    // the joined export ends early instead of running to completion.
    m_cancel = true;
    m_worker.reset(); // joins a running export, which stops at its next frame
    if (m_exportPanel)
        m_exportPanel->deleteLater();
    // The accessory is deleted here only when it is detached; while it sits in a live panel's
    // layout, the panel is its parent.
    if (m_accessoryView && !m_accessoryView->parent())
        m_accessoryView->deleteLater();
}

QString FWTExportController::documentFilePath() const {
    if (!m_documentFilePath.isEmpty() || !m_movie)
        return m_documentFilePath;
    // For a hard-linked movie the preserved original file name is used, otherwise the movie's file
    // path.
    return m_movie->usesHardLink() ? m_movie->preservedOriginalFileName() : m_movie->movieFilePath();
}

bool FWTExportController::loadExportSettings() {
    const std::optional<moviekit::ExportSettingsFile> file =
        moviekit::ExportSettingsFile::named(QStringLiteral("Export"));
    if (!file)
        return false;
    m_exportSettings = file->settings();
    // stable_sort keeps the file's order among settings whose names compare equal.
    std::stable_sort(m_exportSettings.begin(), m_exportSettings.end(), moviekit::ExportSetting::nameLess);
    return true;
}

bool FWTExportController::loadExportComponents() {
    const std::vector<moviekit::ExportComponent> components = moviekit::availableExportComponents();
    m_exportComponents.clear();
    for (const moviekit::ExportComponent& c : components) {
        // Each component is stored as a small map under the name, subtype and manufacturer keys.
        // selectExporter later uses the subtype as the muxer name.
        m_exportComponents << QVariantMap{{DXQuickTimeComponentName, c.name},
                                          {DXQuickTimeComponentSubType, c.subType},
                                          {DXQuickTimeComponentManufacturer, c.manufacturer}};
    }
    return true;
}

void FWTExportController::setSelectedExportSetting(std::optional<moviekit::ExportSetting> setting) {
    m_selectedExportSetting = std::move(setting);
    // With an open panel this also re-applies its filter and suffix; without one it only stores
    // the setting.
    applyPanelRules();
}

std::optional<moviekit::ExportSetting>
FWTExportController::preferredExportSettingForMoviePreset(const QVariantMap& preset) const {
    const QString identifier = preset.value(FWTDocumentSettingExportSettingID).toString();
    const std::optional<moviekit::ExportSettingsFile> file =
        moviekit::ExportSettingsFile::named(QStringLiteral("Export"));
    // The preset names a setting by ID in the settings file, but the result is matched by name
    // against the loaded list. The returned entry is therefore one the pop-up shows. No match by
    // ID or by name yields nullopt.
    const std::optional<moviekit::ExportSetting> named = file ? file->settingForID(identifier) : std::nullopt;
    if (!named)
        return std::nullopt;
    for (const moviekit::ExportSetting& s : m_exportSettings) {
        if (s.name == named->name)
            return s;
    }
    return std::nullopt;
}

// --- the accessory view ---

QWidget* FWTExportController::accessoryView() {
    // The view is built once and reused across panels; openExportPanel detaches it from each
    // finished panel so that it survives.
    if (m_accessoryView)
        return m_accessoryView;
    auto* view = new QWidget;
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 6, 0, 0);
    auto* label = new QLabel(text("Format:"), view);
    m_popUp = new QComboBox(view);
    m_popUp->setObjectName(QStringLiteral("exportersPopUpButton"));
    m_popUp->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_customizeButton = new QPushButton(view);
    m_customizeButton->setObjectName(QStringLiteral("customizeExporterButton"));
    layout->addWidget(label);
    layout->addWidget(m_popUp, 1);
    layout->addWidget(m_customizeButton);
    m_accessoryView = view;
    connect(m_popUp, &QComboBox::activated, this, [this](int index) { selectExporter(index); });
    connect(m_customizeButton, &QPushButton::clicked, this, [this] { customizeExporter(); });

    // The initial selection: the document preset's setting, else the first.
    rebuildExportersPopUp();
    // Index 0 is the disabled header, so index 1 is the first setting. A findText result must be
    // above 0 to count, which also rejects -1 for "not found".
    int index = 1;
    if (m_movie && m_movie->usedMoviePreset()) {
        if (const auto preferred =
                preferredExportSettingForMoviePreset(m_movie->usedMoviePreset()->dictonaryRepresentation())) {
            const int found = m_popUp->findText(preferred->name);
            if (found > 0)
                index = found;
        }
    }
    // An explicitly selected setting overrides the choice taken from the preset.
    if (m_selectedExportSetting) {
        const int found = m_popUp->findText(m_selectedExportSetting->name);
        if (found > 0)
            index = found;
    }
    m_popUp->setCurrentIndex(index);
    m_customizeButton->setText(text("Customize…"));
    // This call is made directly because setCurrentIndex does not emit activated, the only
    // connected signal.
    selectExporter(index);
    return view;
}

void FWTExportController::rebuildExportersPopUp() {
    if (!m_popUp)
        return;
    m_popUp->clear();
    // The settings are reloaded when the list is empty, for example after a failed load at
    // construction.
    if (m_exportSettings.empty())
        loadExportSettings();
    auto* model = qobject_cast<QStandardItemModel*>(m_popUp->model());
    auto addHeader = [&](const QString& title) {
        m_popUp->addItem(title);
        // Headers are added as ordinary items and then disabled through the combo's standard item
        // model, so they cannot be chosen.
        model->item(m_popUp->count() - 1)->setEnabled(false);
    };
    if (!m_exportSettings.empty()) {
        addHeader(text("Framewright"));
        for (const moviekit::ExportSetting& setting : m_exportSettings) {
            m_popUp->addItem(setting.name);
            // Settings that are not installed stay listed but disabled.
            model->item(m_popUp->count() - 1)->setEnabled(setting.isInstalled());
        }
        if (!m_exportComponents.isEmpty())
            m_popUp->insertSeparator(m_popUp->count());
    }
    if (!m_exportComponents.isEmpty()) {
        addHeader(text("QuickTime"));
        for (const QVariant& component : std::as_const(m_exportComponents))
            m_popUp->addItem(component.toMap().value(DXQuickTimeComponentName).toString());
    }
}

void FWTExportController::selectExporter(int selected) {
    // Pop-up layout with n settings: 0 is a header, 1..n are settings, n+1 a separator, n+2 a
    // second header, and components start at n+3. With n = 4, index 7 maps to component 7 - 3 - 4
    // = 0. Indices below 1 are clamped to 1.
    const int i = std::max(1, selected);
    const int n = int(m_exportSettings.size());
    if (i <= n) {
        m_selectedExportSetting = m_exportSettings[size_t(i - 1)];
    } else if (i - 3 >= n && i - 3 - n < m_exportComponents.size()) {
        const QVariantMap component = m_exportComponents.at(i - 3 - n).toMap();
        const QString muxer = component.value(DXQuickTimeComponentSubType).toString();
        // A component has no stored setting, so a temporary one is built with the temporary name
        // and ID and the default FFmpeg dictionary for that muxer.
        const QVariantMap dictionary{
            {moviekit::ExportSettingKey::ComponentType, QStringLiteral("spit")},
            {moviekit::ExportSettingKey::ComponentSubType, muxer},
            {moviekit::ExportSettingKey::ComponentManufacturer, component.value(DXQuickTimeComponentManufacturer)},
            {moviekit::ExportSettingKey::SettingComment,
             text("You can use Customize if available to adjust the settings to your needs.")},
            {moviekit::ExportSettingKey::SettingName, TemporarySettingName},
            {moviekit::ExportSettingKey::SettingID, TemporarySettingID},
            {moviekit::ExportSettingKey::FFmpeg, moviekit::exportComponentFFmpegDictionary(muxer)},
        };
        m_selectedExportSetting = moviekit::ExportSetting::fromDictionary(dictionary);
    }
    if (m_customizeButton) {
        // Customize is enabled only for these temporary component settings, which are recognised
        // by their ID.
        m_customizeButton->setEnabled(m_selectedExportSetting
                                      && m_selectedExportSetting->settingID == TemporarySettingID);
    }
    applyPanelRules();
}

void FWTExportController::applyPanelRules() {
    // Without an open panel or a chosen setting there is nothing to apply.
    if (!m_exportPanel || !m_selectedExportSetting)
        return;
    // The name field loses its extension; the panel then imposes the setting's own.
    const QStringList chosen = m_exportPanel->selectedFiles();
    QString name = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
    if (!name.isEmpty() && !QFileInfo(chosen.first()).isDir())
        name = QFileInfo(name).completeBaseName();
    const QString extension = m_selectedExportSetting->extension;
    // A setting with an extension restricts the panel to that pattern and appends the extension as
    // the default suffix, so "Clip" becomes "Clip.mp4" for an mp4 setting. An extensionless
    // setting writes a folder, so the filters and suffix are cleared.
    if (!extension.isEmpty()) {
        m_exportPanel->setNameFilters({QStringLiteral("%1 (*.%2)").arg(m_selectedExportSetting->name, extension)});
        m_exportPanel->setDefaultSuffix(extension);
    } else {
        m_exportPanel->setNameFilters({});
        m_exportPanel->setDefaultSuffix(QString());
    }
    if (!name.isEmpty())
        m_exportPanel->selectFile(name);
}

void FWTExportController::customizeExporter() {
    if (!m_selectedExportSetting)
        return;
    // The dialog runs from a queued main-thread call rather than inside the click handler. The
    // setting is checked again because it may have changed by then.
    platform::dispatchMain(this, [this] {
        if (!m_selectedExportSetting)
            return;
        FWTExportComponentDialog dialog(*m_selectedExportSetting,
                                        m_accessoryView ? m_accessoryView->window() : m_window.data());
        if (dialog.exec() == QDialog::Accepted)
            m_selectedExportSetting = dialog.setting();
    });
}

// --- the panel road ---

void FWTExportController::openExportPanel(QObject*) {
    auto* panel = new QFileDialog(m_window, text("Export Movie:"));
    m_exportPanel = panel;
    panel->setObjectName(QStringLiteral("exportPanel"));
    // Only the widget-based dialog exposes the QGridLayout that the accessory row is added to.
    panel->setOption(QFileDialog::DontUseNativeDialog); // the accessory lives in its layout
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setLabelText(QFileDialog::Accept, text("Export"));
    panel->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    const QFileInfo document(documentFilePath());
    if (!document.fileName().isEmpty())
        panel->setDirectory(document.absolutePath());
    panel->selectFile(document.completeBaseName() + text(" Export"));
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(accessoryView(), grid->rowCount(), 0, 1, grid->columnCount());
    applyPanelRules();
    // On reuse accessoryView returns early without selecting, so this reselect updates the setting
    // and the panel's filter now that the panel exists.
    if (m_popUp)
        selectExporter(m_popUp->currentIndex());
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        const QStringList files = panel->selectedFiles();
        // The accessory stays with the controller; the panel goes.
        if (m_accessoryView) {
            m_accessoryView->hide();
            // Detaching before deleteLater keeps the panel's child deletion from destroying the
            // shared accessory.
            m_accessoryView->setParent(nullptr);
        }
        panel->deleteLater();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            const QString target = files.first();
            // The export starts 100 ms later from the event loop, outside this finished handler.
            platform::dispatchAfter(std::chrono::milliseconds(100), this, [this, target] { exportToFile(target); });
        } else if (m_delegate) {
            m_delegate->exportControllerDidCancelExport(this);
        }
    });
    panel->open();
}

// --- the folder road ---

void FWTExportController::exportToFolder(const QString& folder) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (m_delegate) {
            m_delegate->exportControllerExportToPathDidFail(
                this, folder, exportError(-48, QStringLiteral("The folder %1 cannot be created.").arg(folder), folder));
        }
        return;
    }
    const QString base = QDir(folder).filePath(QFileInfo(documentFilePath()).completeBaseName() + text(" Export"));
    const QString extension = m_selectedExportSetting ? m_selectedExportSetting->extension : QString();
    QString target;
    // This picks the first free numbered name. With base "Doc Export" and extension "mov", "Doc
    // Export 1.mov" is used unless it exists, then "Doc Export 2.mov", and so on.
    for (int n = 1;; ++n) {
        target = extension.isEmpty() ? QStringLiteral("%1 %2").arg(base).arg(n)
                                     : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(extension);
        if (!QFileInfo::exists(target))
            break;
    }
    exportToFile(target);
}

// --- the export ---

void FWTExportController::exportToFile(const QString& target) {
    FWTMovie* movie = m_movie;
    auto fail = [&](int code, const QString& description) {
        if (m_delegate)
            m_delegate->exportControllerExportToFileDidFail(this, target, exportError(code, description, target));
    };
    // Each refusal reports to the delegate with code -50 and returns before any state changes.
    if (m_exporting)
        return fail(-50, QStringLiteral("An export is running already."));
    if (!m_selectedExportSetting)
        return fail(-50, QStringLiteral("No export setting is chosen."));
    if (!movie || !movie->theMovie())
        return fail(-50, QStringLiteral("There is no movie to export."));

    // The range in movie units: every frame lasts 100.
    moviekit::TimeValue start = 0, duration = movie->qtDuration();
    if (m_exportSelectionOnly) {
        // Selection bounds are 1-based, inclusive frame numbers. Frames 3 to 5 give start (3 - 1)
        // * 100 = 200 and duration 3 * 100 = 300.
        start = moviekit::TimeValue(movie->selectionStart() - 1) * kTimeUnitsPerFrame;
        duration = moviekit::TimeValue(movie->selectionEnd() - movie->selectionStart() + 1) * kTimeUnitsPerFrame;
    }

    // A setting without extension writes a folder: it is built under a private name beside
    // the target and put in place whole.
    const moviekit::ExportSetting setting = *m_selectedExportSetting;
    QString workFolder;
    QString exportPath = target;
    if (setting.extension.isEmpty()) {
        // The work folder is created beside the target, so the final rename stays within one
        // folder. QTemporaryDir replaces XXXXXX with a unique suffix.
        QTemporaryDir work(
            QFileInfo(target).dir().filePath(QStringLiteral(".%1.partial-XXXXXX").arg(QFileInfo(target).fileName())));
        if (!work.isValid()) {
            if (sDomainLevel[kExportLogDomain] >= 1)
                DXLog(QStringLiteral("Error while creating export directory %@"), work.errorString());
            return fail(-48, work.errorString());
        }
        // Auto-removal is turned off because the folder must outlive this scope; finishExport
        // either moves it or removes it.
        work.setAutoRemove(false);
        workFolder = work.path();
        // The exporter writes inside the work folder under the target's file name. Since
        // finishExport renames the whole work folder to the target, the result ends up at
        // target/name.
        exportPath = QDir(workFolder).filePath(QFileInfo(target).fileName());
    }

    // The worker exports a copy: the document stays editable and the panel live meanwhile.
    // The copy is taken in the neutral display state; the written file carries neither user
    // data nor a time-code track, so the project's own are left as they are.
    movie->prepareMovieForSaveOperation(false);
    // The clone must be taken between prepare and restore; afterwards the copy is shared only with
    // the worker lambda.
    std::shared_ptr<moviekit::Movie> copy = movie->theMovie()->clone();
    movie->restoreMovieAfterSaveOperation();
    DXTracker::sharedTracker().trackEvent(QStringLiteral("ExportPreset"), setting.name);

    m_exporting = true;
    m_cancel = false;
    m_progressPending = false;
    // The progress sheet opens before the worker starts, so every later update and the final close
    // find it open.
    exportCallbackForMovie(0, 0);
    if (!m_worker)
        m_worker = std::make_unique<platform::DispatchQueue>(QStringLiteral("com.draxo.fwt.export"));
    // Besides its captured copies, the worker touches only m_fraction, m_progressPending and
    // m_cancel on this object.
    m_worker->async([this, copy, setting, exportPath, start, duration, target, workFolder] {
        moviekit::MovieExporter exporter(setting);
        exporter.setProgress([this](double fraction) {
            m_fraction = fraction;
            // exchange(true) lets only one main-thread update be queued at a time. Later fractions
            // overwrite m_fraction, and the queued update shows the latest value when it runs.
            if (!m_progressPending.exchange(true)) {
                platform::dispatchMain(this, [this] {
                    m_progressPending = false;
                    // An update arriving after finishExport has cleared m_exporting is dropped, so
                    // it cannot move a closed sheet.
                    if (m_exporting)
                        exportCallbackForMovie(1, m_fraction);
                });
            }
            // Returning false asks the exporter to stop once m_cancel is set, as the destructor
            // does.
            return !m_cancel;
        });
        QString message;
        const int16_t code = exporter.exportMovie(*copy, exportPath, start, duration, &message);
        // The result is delivered on the main thread, where the folder move and the delegate calls
        // happen.
        platform::dispatchMain(
            this, [this, target, workFolder, code, message] { finishExport(target, workFolder, code, message); });
    });
}

void FWTExportController::finishExport(const QString& target, const QString& workFolder, int16_t code,
                                       const QString& engineMessage) {
    m_exporting = false;
    exportCallbackForMovie(2, 1.0);
    QString message = engineMessage;
    // A folder result is moved onto the target only when the export succeeded. A failed move turns
    // success into -48 with the move's error message.
    if (code == 0 && !workFolder.isEmpty() && !replaceFolder(workFolder, target, &message)) {
        if (sDomainLevel[kExportLogDomain] >= 1)
            DXLog(QStringLiteral("Error while moving export file %@"), message);
        code = -48;
    }
    // Any work folder still present after a failed export or move is removed; after a successful
    // move it no longer exists at that path.
    if (!workFolder.isEmpty() && QFileInfo::exists(workFolder))
        QDir(workFolder).removeRecursively();
    if (!m_delegate)
        return;
    if (code == 0)
        m_delegate->exportControllerDidFinishExportToFile(this, target);
    else
        m_delegate->exportControllerExportToFileDidFail(this, target, exportError(code, message, target));
}

// The message value selects the step: 0 opens the sheet, 1 sets the fraction, and 2 fills and
// closes it. Other values do nothing, and the function always returns true.
bool FWTExportController::exportCallbackForMovie(int message, double percentDone) {
    DXProgressController* progress = DXProgressController::sharedController();
    switch (message) {
    case 0:
        progress->beginProgressSheet(text("Export Movie"), text("Exporting…"),
                                     platform::localizedString(QStringLiteral("FWTDocument"),
                                                               QStringLiteral("LocalNotificationExportFinish"),
                                                               QStringLiteral("Export Finished")),
                                     -1.0f, m_window, [self = QPointer<FWTExportController>(this)] {
                                         // The cancel handler holds a QPointer, so a click after
                                         // the controller is destroyed does nothing.
                                         if (self)
                                             self->cancelExport();
                                     });
        break;
    case 1:
        progress->updateProgressValue(float(percentDone));
        break;
    case 2:
        progress->updateProgressValue(1.0f);
        progress->endProgressSheet();
        break;
    default:
        break;
    }
    return true;
}
