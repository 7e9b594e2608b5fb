/*
 * Hands the document's movie to the drop-box folder of the application named by
 * FWTIMovieBundleIdentifier, and once the file is written, gets that application to pick it up.
 * exportWithCompletionHandler finds the folder with inboxURL and the setting with exportSetting.
 * It then starts an FWTExportController with this object as delegate. Each delegate callback
 * detaches from the controller and reports through performCompletionHandler, which runs the stored
 * completion once. When the application is already running, the user may have it quit;
 * pollForTermination then checks every 100 ms for it to end and relaunches it.
 */
#include "FWTIMovieExporter.h"

#include "FWTExportController.h"
#include "FWTMovieDocument.h"

#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "DXLog.h"

#include "Alert.h"
#include "Dispatch.h"
#include "LocalizedString.h"
#include "PropertyList.h"
#include "StandardPaths.h"

#include "ExportSettingsFile.h"

#include <QFileInfo>

namespace {

constexpr int kExportLogDomain = 6;
constexpr int kMaximumWaits = 20;
const QString kDefaultPreviewSettingID = QStringLiteral("com.draxo.Framewright.Preview.Default");
const QString kPreviewSettingIDKey = QStringLiteral("PreviewSettingID");

// Looks the key up in the FWTDocument table and falls back to the key itself when no translation
// exists.
QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

// Every tick asks whether iMovie has gone; once it has, it is launched again. Runs on without
// the exporter, which the document may release as soon as the hand-over is reported.
void pollForTermination(FWTIMovieExporter::Scheduler scheduler, int application, int repeats) {
    FWTApplicationLauncher& launcher = FWTApplicationLauncher::shared();
    if (launcher.isTerminated(application)) {
        // Logs only at export-domain level 2 or higher; the other log lines here need level 3.
        if (sDomainLevel[kExportLogDomain] >= 2)
            DXLog(QStringLiteral("%s - %@ terminated."), __func__, FWTIMovieBundleIdentifier);
        const bool launched = launcher.launchApplicationWithBundleIdentifier(FWTIMovieBundleIdentifier);
        if (sDomainLevel[kExportLogDomain] >= 3) {
            DXLog(launched ? QStringLiteral("%s - Relaunching app with identifier %@.")
                           : QStringLiteral("%s - Failed to relaunch app with identifier %@."),
                  __func__, FWTIMovieBundleIdentifier);
        }
        return;
    }
    // After 20 ticks of 100 ms, about two seconds, the chain ends without a relaunch.
    if (repeats >= kMaximumWaits) {
        if (sDomainLevel[kExportLogDomain] >= 3)
            DXLog(QStringLiteral("%s - Failed to terminate app %@. Timeout after 20 retries."), __func__,
                  FWTIMovieBundleIdentifier);
        return;
    }
    if (sDomainLevel[kExportLogDomain] >= 3)
        DXLog(QStringLiteral("%s - %@ waiting for termination. (%d)"), __func__, FWTIMovieBundleIdentifier, repeats);
    // The next tick captures the scheduler, application and count by value, so the chain holds no
    // pointer to an exporter.
    scheduler(std::chrono::milliseconds(100),
              [scheduler, application, repeats] { pollForTermination(scheduler, application, repeats + 1); });
}

} // namespace

// A null document gives a null movie, window and preset and an empty path; a document URL that is
// not a local file also gives an empty path.
FWTIMovieExporter::FWTIMovieExporter(FWTMovieDocument* document, QObject* parent)
    : FWTIMovieExporter(
        document ? document->theStopMotionMovie() : nullptr, document ? document->windowForSheet() : nullptr,
        document && document->fileUrl().isLocalFile() ? document->fileUrl().toLocalFile() : QString(),
        document && document->theStopMotionMovie() ? document->theStopMotionMovie()->usedMoviePreset() : nullptr,
        parent) {}

// Keeps the result of preset->copy() rather than the caller's preset; the default scheduler runs
// work after a delay through platform::dispatchAfter.
FWTIMovieExporter::FWTIMovieExporter(FWTMovie* movie, QWidget* window, const QString& documentFilePath,
                                     std::shared_ptr<FWTMoviePreset> preset, QObject* parent)
    : QObject(parent), m_movie(movie), m_window(window), m_documentFilePath(documentFilePath),
      m_preset(preset ? preset->copy() : nullptr),
      m_scheduler([](std::chrono::milliseconds delay, std::function<void()> fn) {
          platform::dispatchAfter(delay, nullptr, std::move(fn));
      }) {}

FWTIMovieExporter::~FWTIMovieExporter() {
    // Detaches before the members, the controller among them, are destroyed, so the controller
    // cannot call back into a half-destroyed exporter.
    if (m_exportController)
        m_exportController->setDelegate(nullptr);
}

QString FWTIMovieExporter::inboxURL() {
    const QString file =
        platform::StandardPaths::mapHomePath(QStringLiteral("~/Library/Preferences/com.apple.iApps.plist"));
    // A missing or unreadable preferences file, or a missing or empty list under the expected
    // keys, gives an empty string, which the export treats as no drop box.
    if (!QFileInfo::exists(file))
        return {};
    const std::optional<QVariant> preferences = platform::PropertyList::fromFile(file);
    if (!preferences)
        return {};
    const QVariantList folders = preferences->toMap()
                                     .value(QStringLiteral("iMovie"))
                                     .toMap()
                                     .value(QStringLiteral("iMovieDropBoxLocations"))
                                     .toList();
    // When several locations are listed, the last one is used.
    return folders.isEmpty() ? QString() : folders.last().toString();
}

std::optional<moviekit::ExportSetting> FWTIMovieExporter::exportSetting() const {
    // The preset's PreviewSettingID picks the setting; no preset or an empty value falls back to
    // the default ID.
    QString identifier = m_preset ? m_preset->objectForKey(kPreviewSettingIDKey).toString() : QString();
    if (identifier.isEmpty())
        identifier = kDefaultPreviewSettingID;
    const std::optional<moviekit::ExportSettingsFile> file =
        moviekit::ExportSettingsFile::named(QStringLiteral("Preview"));
    // Empty when the Preview settings file is missing or holds no setting with that ID.
    return file ? file->settingForID(identifier) : std::nullopt;
}

void FWTIMovieExporter::exportWithCompletionHandler(std::function<void(bool success)> completion) {
    // Stored before any check, because every path below ends in performCompletionHandler, either
    // directly or through a delegate callback.
    m_completionHandler = std::move(completion);
    const QString folder = inboxURL();
    if (folder.isEmpty()) {
        if (sDomainLevel[kExportLogDomain] >= 1)
            DXLog(QStringLiteral("%s:%d Can't find default iMovie Drop Box"), __func__, __LINE__);
        // The alert is parented to this exporter and deleted when the sheet closes; failure is
        // reported at once, not when the alert is dismissed.
        auto* alert = new platform::Alert(this);
        alert->setIdentifier(NoDropBoxNotice);
        alert->setAlertStyle(platform::Alert::Style::Informational);
        alert->setMessageText(text("Couldn't send movie to iMovie."));
        alert->setInformativeText(text("You need to start iMovie and import any clip to the events library. Afterwards "
                                       "Framewright will be able to add clips to iMovie. See "
                                       "https://support.apple.com/imovie for how to import a clip."));
        alert->beginSheetModalForWindow(m_window, [alert](int) { alert->deleteLater(); });
        performCompletionHandler(false);
        return;
    }
    const std::optional<moviekit::ExportSetting> setting = exportSetting();
    if (!setting) {
        if (sDomainLevel[kExportLogDomain] >= 1)
            DXLog(QStringLiteral("%s:%d Unable to obtain an export setting."), __func__, __LINE__);
        performCompletionHandler(false);
        return;
    }
    // The controller is owned here and reports back through the delegate methods below.
    m_exportController = std::make_unique<FWTExportController>(m_movie, m_window, false, *setting);
    m_exportController->setDocumentFilePath(m_documentFilePath);
    m_exportController->setDelegate(this);
    m_exportController->exportToFolder(folder);
}

void FWTIMovieExporter::exportControllerDidFinishExportToFile(FWTExportControllerInterface*, const QString&) {
    // Detached first, so no further callback arrives for this export.
    m_exportController->setDelegate(nullptr);
    FWTApplicationLauncher& launcher = FWTApplicationLauncher::shared();
    // When the application is not running, launching it is enough for it to pick up the movie, and
    // success is reported at once.
    if (launcher.runningApplications(FWTIMovieBundleIdentifier).empty()) {
        launcher.launchApplication(QStringLiteral("iMovie"));
        performCompletionHandler(true);
        return;
    }
    auto* alert = new platform::Alert(this);
    alert->setIdentifier(ReopenQuestion);
    alert->setAlertStyle(platform::Alert::Style::Informational);
    alert->setMessageText(text("Do you want to use your exported movie in iMovie now?"));
    alert->setInformativeText(text("iMovie picks up your exported movie at the next start. Since iMovie is currently "
                                   "running it needs to be quit and re-opened for the movie to appear.\n\nDo you want "
                                   "to reopen iMovie now or later?\n"));
    alert->addButton(text("Reopen iMovie"));
    alert->addButton(text("Later"));
    // Success is reported only once the sheet is answered, whatever the button; only the first
    // button restarts the application.
    alert->beginSheetModalForWindow(m_window, [this, alert](int code) {
        alert->deleteLater();
        if (code == platform::Alert::FirstButtonReturn)
            restartIMovie();
        performCompletionHandler(true);
    });
}

// Each failure callback and the cancel callback detach and report false in the same way.
void FWTIMovieExporter::exportControllerExportToPathDidFail(FWTExportControllerInterface*, const QString&,
                                                            const platform::Error&) {
    m_exportController->setDelegate(nullptr);
    performCompletionHandler(false);
}

void FWTIMovieExporter::exportControllerExportToFileDidFail(FWTExportControllerInterface*, const QString&,
                                                            const platform::Error&) {
    m_exportController->setDelegate(nullptr);
    performCompletionHandler(false);
}

void FWTIMovieExporter::exportControllerDidCancelExport(FWTExportControllerInterface*) {
    m_exportController->setDelegate(nullptr);
    performCompletionHandler(false);
}

void FWTIMovieExporter::restartIMovie() {
    FWTApplicationLauncher& launcher = FWTApplicationLauncher::shared();
    // Each running instance whose terminate request is accepted gets its own polling chain; an
    // instance that refuses is skipped.
    for (int application : launcher.runningApplications(FWTIMovieBundleIdentifier)) {
        if (!launcher.terminate(application))
            continue;
        if (sDomainLevel[kExportLogDomain] >= 3)
            DXLog(QStringLiteral("%s - sending termination signal to %@."), __func__, FWTIMovieBundleIdentifier);
        // A copy of the scheduler is captured instead of this, so polling can outlive the
        // exporter.
        const Scheduler scheduler = m_scheduler;
        scheduler(std::chrono::milliseconds(100),
                  [scheduler, application] { pollForTermination(scheduler, application, 0); });
    }
}

void FWTIMovieExporter::performCompletionHandler(bool success) {
    // A second call asserts in debug builds; in release builds the cleared handler makes it do
    // nothing.
    Q_ASSERT_X(m_completionHandler, "FWTIMovieExporter",
               "Completion handler is nil. Check code – completion handler has not to be called twice.");
    // Moved out before the call, so the handler may release this exporter or store a new
    // completion.
    std::function<void(bool)> handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    if (handler)
        handler(success);
}
