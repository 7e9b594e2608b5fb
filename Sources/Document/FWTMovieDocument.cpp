#include "FWTMovieDocument.h"

#include "FWTDocumentWindowParts.h"
#include "FWTFileMoveWatcher.h"
#include "FWTMovieDocumentWindowController.h"

#include "Bundle.h"
#include "DXLog.h"
#include "DXPathUtils.h"
#include "DXTracker.h"
#include "DXUQuickTimeMovie.h"
#include "DocumentController.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "LocalizedString.h"
#include "Movie.h"
#include "ScriptingService.h"
#include "Workspace.h"
#include "FWTCaptureTrack.h"
#include "FWTUserDefaultsController.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int SavingLogDomain = 2;
constexpr int CapturingLogDomain = 3;
constexpr int ExportLogDomain = 6;
constexpr int MaximumGifFrames = 200;

QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

platform::Error saveError(int16_t code) {
    return FWTEditingErrors::editingErrorWithCode(code);
}

// The four-character code of a type or creator text ("'FWPJ'" style, or plain); 0 for none.
quint32 fourCharCode(const QString& text) {
    QString code = text;
    if (code.size() == 6 && code.startsWith(QLatin1Char('\'')) && code.endsWith(QLatin1Char('\''))) {
        code = code.mid(1, 4);
    }
    const QByteArray bytes = code.toLatin1();
    if (bytes.size() != 4) {
        return 0;
    }
    return quint32(quint8(bytes[0])) << 24 | quint32(quint8(bytes[1])) << 16 | quint32(quint8(bytes[2])) << 8
        | quint32(quint8(bytes[3]));
}

} // namespace

FWTMovieDocument::FWTMovieDocument(QObject* parent) : Document(parent) {
    m_fileWatcher = new FWTFileMoveWatcher(this);
    connect(m_fileWatcher, &FWTFileMoveWatcher::fileMoved, this, &FWTMovieDocument::fileWasMoved);
    connect(this, &Document::fileUrlChanged, this, &FWTMovieDocument::watchFile);
}

FWTMovieDocument::~FWTMovieDocument() {
    cleanupFreeDiskSpaceTimer();
    m_printingController.reset();
}

void FWTMovieDocument::registerDocumentType() {
    platform::DocumentController::sharedDocumentController().registerDocumentType(
        DocumentType, {FileExtension}, [] { return std::make_unique<FWTMovieDocument>(); });
    registerScriptingCommands();
}

FWTMovieDocument* FWTMovieDocument::documentForScripting(const QString& name) {
    auto& controller = platform::DocumentController::sharedDocumentController();
    QList<platform::Document*> candidates = controller.documents();
    if (name.isEmpty()) {
        if (auto* current = qobject_cast<FWTMovieDocument*>(controller.currentDocument())) {
            return current;
        }
        for (platform::Document* document : candidates) {
            if (auto* movieDocument = qobject_cast<FWTMovieDocument*>(document)) {
                return movieDocument;
            }
        }
        return nullptr;
    }
    for (platform::Document* document : candidates) {
        auto* movieDocument = qobject_cast<FWTMovieDocument*>(document);
        if (movieDocument && (document->displayName() == name || document->fileUrl().toLocalFile() == name)) {
            return movieDocument;
        }
    }
    return nullptr;
}

void FWTMovieDocument::registerScriptingCommands() {
    using Service = platform::ScriptingService;
    const Service::Argument documentArgument{QStringLiteral("document"), QStringLiteral("s")};
    // The scripting system's "no such object" number.
    constexpr int NoSuchDocument = -1728;
    const auto withDocument = [](const QVariantList& arguments, const std::function<Service::Reply(FWTMovieDocument*)>& run) {
        const QString name = arguments.isEmpty() ? QString() : arguments.first().toString();
        FWTMovieDocument* document = documentForScripting(name);
        if (!document) {
            return Service::Reply::failure(NoSuchDocument, name.isEmpty() ? QStringLiteral("No document is open.")
                                                                          : QStringLiteral("No document is named \"%1\".").arg(name));
        }
        return run(document);
    };
    Service& service = Service::shared();
    service.registerCommand(QStringLiteral("Capture"), {documentArgument}, {}, [withDocument](const QVariantList& a) {
        return withDocument(a, [](FWTMovieDocument* d) { d->handleCaptureCommand(); return Service::Reply::success(); });
    });
    service.registerCommand(QStringLiteral("StartTimeLapse"), {documentArgument}, {}, [withDocument](const QVariantList& a) {
        return withDocument(a, [](FWTMovieDocument* d) { d->handleStartTimeLapseCommand(); return Service::Reply::success(); });
    });
    service.registerCommand(QStringLiteral("StopTimeLapse"), {documentArgument}, {}, [withDocument](const QVariantList& a) {
        return withDocument(a, [](FWTMovieDocument* d) { d->handleStopTimeLapseCommand(); return Service::Reply::success(); });
    });
    service.registerCommand(QStringLiteral("IsTimeLapseRecording"), {documentArgument},
                            {{QStringLiteral("recording"), QStringLiteral("b")}}, [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    return Service::Reply::success({d->isTimelapseRecording()});
                                });
                            });
    service.registerCommand(QStringLiteral("TimeLapseInterval"), {documentArgument},
                            {{QStringLiteral("seconds"), QStringLiteral("d")}}, [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    return Service::Reply::success({d->timeLapseInterval()});
                                });
                            });
    service.registerCommand(QStringLiteral("SetTimeLapseInterval"),
                            {documentArgument, {QStringLiteral("seconds"), QStringLiteral("d")}}, {},
                            [withDocument](const QVariantList& a) {
                                const QVariant seconds = a.value(1);
                                bool ok = false;
                                const double value = seconds.toDouble(&ok);
                                if (!ok || !(value > 0) || !std::isfinite(value)) {
                                    return Service::Reply::failure(-1703, QStringLiteral("The interval must be a positive number of seconds."));
                                }
                                return withDocument(a, [value](FWTMovieDocument* d) {
                                    d->setTimeLapseInterval(value);
                                    return Service::Reply::success();
                                });
                            });
}

void FWTMovieDocument::installExchangeFolder() {
    FWTCaptureTrack::setExchangeFolderFunction([] { return FWTUserDefaultsController::exchangeFolder(); });
    FWTEditingErrors::setExchangeFolderFunction([] {
        platform::Error error;
        const QString folder = FWTUserDefaultsController::exchangeFolder(&error);
        return folder.isEmpty() ? error.userInfo().value(platform::FilePathErrorKey).toString() : folder;
    });
}

void FWTMovieDocument::setTheStopMotionMovie(std::unique_ptr<FWTMovie> movie) {
    if (movie) {
        movie->setUndoManager(undoManager());
    }
    m_movie = std::move(movie);
}

// --- windows ----------------------------------------------------------------------------------

void FWTMovieDocument::makeWindowControllers() {
    if (!windowControllers().isEmpty()) {
        return;
    }
    if (!m_movie) {
        setTheStopMotionMovie(std::make_unique<FWTMovie>());
    }
    auto* controller = new FWTMovieDocumentWindowController(this);
    addWindowController(controller);
    m_movie->setWindowController(controller);
}

void FWTMovieDocument::showWindows() {
    Document::showWindows();
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->openNewMovieSheet();
    }
}

FWTMovieDocumentWindowController* FWTMovieDocument::windowController() const {
    const QList<platform::WindowController*> controllers = windowControllers();
    return controllers.isEmpty() ? nullptr : qobject_cast<FWTMovieDocumentWindowController*>(controllers.first());
}

QWidget* FWTMovieDocument::mainWindow() const {
    FWTMovieDocumentWindowController* controller = windowController();
    return controller ? controller->window() : nullptr;
}

void FWTMovieDocument::initializeUntitled() {
    trackDocumentOpened();
}

void FWTMovieDocument::trackDocumentOpened() {
    DXTracker& tracker = DXTracker::sharedTracker();
    tracker.trackPageview(QStringLiteral("Document"));
    // This document is not listed yet while it is being made.
    const qsizetype count = platform::DocumentController::sharedDocumentController().documents().size() + 1;
    if (count >= 2) {
        tracker.trackEvent(QStringLiteral("MultipleDocuments"), QString::number(count));
    }
}

// --- reading ----------------------------------------------------------------------------------

bool FWTMovieDocument::readFromUrl(const QUrl& url, const QString&, platform::Error* error) {
    if (m_movie && m_movie->hasMovieStorage()) {
        // Reading again (revert): the open movie stays until the file is read.
        return revertMovie(url, error);
    }
    m_isInternalRename = true;
    trackDocumentOpened();
    m_isInternalRename = false;
    if (!m_movie) {
        setTheStopMotionMovie(std::make_unique<FWTMovie>());
    }
    // The window controller exists before the movie reads, so that it can ask about a file
    // written by a newer version and show the opening's progress.
    makeWindowControllers();
    const int16_t code = m_movie->openDocumentAtFilePath(url.toLocalFile());
    if (code != 0) {
        if (error) {
            *error = FWTEditingErrors::editingErrorWithCode(code);
        }
        close();
        return false;
    }
    FWTMovieDocumentWindowController* controller = windowController();
    controller->showWindow();
    controller->setupDocument();
    controller->restoreFromDocumentState();
    return true;
}

bool FWTMovieDocument::revertMovie(const QUrl& url, platform::Error* error) {
    auto movie = std::make_unique<FWTMovie>();
    movie->setUndoManager(undoManager());
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller) {
        movie->setWindowController(controller);
    }
    m_fileWatcher->watch({});
    const int16_t code = movie->openDocumentAtFilePath(url.toLocalFile());
    if (code != 0) {
        movie->setWindowController(nullptr);
        watchFile();
        if (error) {
            *error = FWTEditingErrors::editingErrorWithCode(code);
        }
        return false;
    }
    if (controller) {
        controller->disconnectDocument();
    }
    std::unique_ptr<FWTMovie> old = std::move(m_movie);
    setTheStopMotionMovie(std::move(movie));
    old->setWindowController(nullptr);
    old.reset();
    if (controller) {
        controller->setupDocument();
        controller->restoreFromDocumentState();
    }
    watchFile();
    return true;
}

// --- writing ----------------------------------------------------------------------------------

QVariantMap FWTMovieDocument::fileAttributesToWrite(const QString& type) const {
    const QVariantMap info = platform::Bundle::mainBundle()->infoDictionary();
    QVariantMap attributes;
    if (info.contains(QStringLiteral("CFBundleSignature"))) {
        if (const quint32 creator = fourCharCode(info.value(QStringLiteral("CFBundleSignature")).toString())) {
            attributes.insert(QStringLiteral("NSFileHFSCreatorCode"), creator);
        }
    }
    const QVariantList types = info.value(QStringLiteral("CFBundleDocumentTypes")).toList();
    for (const QVariant& entry : types) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("CFBundleTypeName")).toString() != type) {
            continue;
        }
        const QVariantList osTypes = map.value(QStringLiteral("CFBundleTypeOSTypes")).toList();
        if (!osTypes.isEmpty()) {
            if (const quint32 code = fourCharCode(osTypes.first().toString())) {
                attributes.insert(QStringLiteral("NSFileHFSTypeCode"), code);
            }
        }
        break;
    }
    return attributes;
}

bool FWTMovieDocument::writeToUrl(const QUrl& url, const QString& type, SaveOperation operation, const QUrl&,
                                  platform::Error* error) {
    if (!m_movie) {
        return platform::setError(error, saveError(1004));
    }
    const QVariantMap attributes = fileAttributesToWrite(type);
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->saveToDocumentState();
    }
    // Files the application moves itself are no rename from outside.
    m_isInternalRename = true;
    int16_t code = 0;
    bool written = true;
    switch (operation) {
    case SaveOperation::Save:
        code = m_movie->updateMovieStorage();
        break;
    case SaveOperation::SaveAs:
        if (FWTMovieDocumentWindowController* controller = windowController()) {
            if (FWTPreviewMovieControllerInterface* preview = controller->previewController()) {
                preview->cancelRenderingAndFireStartRenderCommandWithDelay();
                preview->waitUntilRenderingFinished();
            }
        }
        code = m_movie->saveMovieFileAtPath(url.toLocalFile(), attributes);
        break;
    case SaveOperation::SaveTo:
        written = writeCopy(url.toLocalFile(), error);
        break;
    }
    m_fileWatcher->discardPendingEvents();
    m_isInternalRename = false;
    if (!written) {
        return false;
    }
    if (code != 0) {
        return platform::setError(error, saveError(code));
    }
    return true;
}

bool FWTMovieDocument::writeCopy(const QString& path, platform::Error* error) {
    // A flattened copy, written beside the target in a private folder and renamed over it,
    // so the target is replaced whole or not at all; the project keeps its own file.
    moviekit::Movie* movie = m_movie->theMovie();
    if (!movie) {
        return platform::setError(error, saveError(1004));
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    QTemporaryDir folder(DXPathUtils::pathToTempFolderOnSameVolume(target) + QStringLiteral("/.fwtSaveTo_XXXXXX"));
    if (!folder.isValid()) {
        return platform::setError(error, saveError(1002));
    }
    const QString flattened = folder.filePath(QFileInfo(target).fileName());
    m_movie->prepareMovieForSaveOperation(true);
    const moviekit::ResultCode result = movie->flattenToFile(flattened);
    m_movie->restoreMovieAfterSaveOperation();
    if (result != 0) {
        return platform::setError(error, saveError(int16_t(result)));
    }
    if (std::rename(QFile::encodeName(flattened).constData(), QFile::encodeName(target).constData()) != 0) {
        if (sDomainLevel[SavingLogDomain] >= 1) {
            DXLog(QStringLiteral("%s - could not move the copy to %@: %@"), __func__, target,
                  QString::fromLocal8Bit(std::strerror(errno)));
        }
        return platform::setError(error, saveError(1014));
    }
    return true;
}

// --- file location ----------------------------------------------------------------------------

void FWTMovieDocument::setDocumentURL(const QUrl& url) {
    m_isInternalRename = true;
    setFileUrl(url);
    m_isInternalRename = false;
}

void FWTMovieDocument::watchFile() {
    m_fileWatcher->watch(fileUrl().isLocalFile() ? fileUrl().toLocalFile() : QString());
}

void FWTMovieDocument::fileWasMoved(const QString& oldPath, const QString& newPath) {
    const QUrl newUrl = newPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(newPath);
    if (!m_movie || m_isInternalRename || newUrl == fileUrl() || fileUrl().isEmpty()) {
        return;
    }
    if (!newPath.isEmpty() && takesNewNameAfterMove(m_movie->createdMovie(), m_movie->usesHardLink())) {
        setFileUrl(newUrl);
        return;
    }
    moveFileBack(oldPath, newPath);
}

void FWTMovieDocument::moveFileBack(const QString& oldPath, const QString& newPath) {
    const QUrl newUrl = newPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(newPath);
    DXLog(QStringLiteral("File rename outside Framewright detected. \nOld:\t%@\nNew:\t%@"), fileUrl().toString(),
          newUrl.toString());
    platform::Error moveError;
    bool movedBack = false;
    if (newPath.isEmpty()) {
        moveError = platform::Error::withDescription(QStringLiteral("NSCocoaErrorDomain"), 4,
                                                     text("The file is no longer there."));
    } else if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(oldPath).constData()) == 0) {
        movedBack = true;
    } else {
        moveError = platform::Error::withDescription(QStringLiteral("NSPOSIXErrorDomain"), errno,
                                                     QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_fileWatcher->discardPendingEvents();
    if (movedBack) {
        watchFile();
    }
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->showFileMovedWarning(movedBack, moveError);
    }
}

// --- settings ---------------------------------------------------------------------------------

std::shared_ptr<FWTMoviePreset> FWTMovieDocument::documentSettings() const {
    return m_movie ? m_movie->usedMoviePreset() : nullptr;
}

void FWTMovieDocument::setDocumentSettings(std::shared_ptr<FWTMoviePreset> preset) {
    if (!m_movie) {
        return;
    }
    m_movie->createNewUndoPoint();
    m_movie->setUsedMoviePreset(std::move(preset));
}

// --- free disk space --------------------------------------------------------------------------

void FWTMovieDocument::setupFreeDiskSpaceTimer() {
    if (m_freeDiskSpaceTimer) {
        return;
    }
    m_freeDiskSpaceTimer = std::make_unique<QTimer>();
    m_freeDiskSpaceTimer->setInterval(FreeDiskSpaceIntervalMs);
    QTimer* timer = m_freeDiskSpaceTimer.get();
    connect(timer, &QTimer::timeout, this, [this, timer] { freeDiskSpaceTimerFired(timer); });
    timer->start();
    freeDiskSpaceTimerFired(timer);
}

void FWTMovieDocument::cleanupFreeDiskSpaceTimer() {
    m_freeDiskSpaceTimer.reset();
}

void FWTMovieDocument::freeDiskSpaceTimerFired(QTimer* timer) {
    if (timer && timer == m_freeDiskSpaceTimer.get()) {
        calculateFreeDiskSpace();
    }
}

void FWTMovieDocument::calculateFreeDiskSpace() {
    if (!fileUrl().isLocalFile()) {
        m_freeDiskSpace = UnknownFreeDiskSpace;
        if (sDomainLevel[CapturingLogDomain] >= 2) {
            DXLog(QStringLiteral("%s - Document fileURL is nil."), __func__);
        }
        return;
    }
    const QString path = fileUrl().toLocalFile();
    const std::optional<qint64> bytes = DXPathUtils::freeDiskSpaceInBytes(path);
    // A volume that does not answer counts as full: capturing then stops instead of failing
    // half-way through a frame.
    m_freeDiskSpace = bytes ? (*bytes >> 20) : 0;
    if (sDomainLevel[CapturingLogDomain] >= 3) {
        DXLog(QStringLiteral("Free disk space at path %@ remaining: %lld"), path, static_cast<long long>(m_freeDiskSpace));
    }
}

// --- export and printing ----------------------------------------------------------------------

void FWTMovieDocument::exportTheMovie(QObject* sender) {
    std::unique_ptr<FWTExportControllerInterface> exporter = FWTDocumentWindowParts::shared().exportController(this, false);
    if (!exporter) {
        return;
    }
    FWTExportControllerInterface* controller = exporter.get();
    m_exportControllers.push_back(std::move(exporter));
    controller->setDelegate(this);
    controller->openExportPanel(sender);
}

void FWTMovieDocument::exportSelectionOfTheMovie(QObject* sender) {
    std::unique_ptr<FWTExportControllerInterface> exporter = FWTDocumentWindowParts::shared().exportController(this, true);
    if (!exporter) {
        return;
    }
    FWTExportControllerInterface* controller = exporter.get();
    m_exportControllers.push_back(std::move(exporter));
    controller->setDelegate(this);
    controller->openExportPanel(sender);
}

void FWTMovieDocument::releaseExporter(FWTExportControllerInterface* controller) {
    for (auto it = m_exportControllers.begin(); it != m_exportControllers.end(); ++it) {
        if (it->get() == controller) {
            // Destroyed on the next turn: the controller is still running the call that ended here.
            std::shared_ptr<FWTExportControllerInterface> ending(std::move(*it));
            m_exportControllers.erase(it);
            QTimer::singleShot(0, this, [ending] {});
            return;
        }
    }
}

void FWTMovieDocument::exportControllerDidFinishExportToFile(FWTExportControllerInterface* controller, const QString&) {
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerExportToPathDidFail(FWTExportControllerInterface* controller,
                                                           const QString& path, const platform::Error& error) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export to path %@ failed with error %@"), path, error.localizedDescription());
    }
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerExportToFileDidFail(FWTExportControllerInterface* controller,
                                                           const QString& path, const platform::Error& error) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export to file %@ failed with error %@"), path, error.localizedDescription());
    }
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerDidCancelExport(FWTExportControllerInterface* controller) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export was canceled"));
    }
    releaseExporter(controller);
}

QString FWTMovieDocument::fcpFileNameForMovieFile(const QString& fileName, const QString& folder) {
    return QDir(folder).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".fcpxml"));
}

void FWTMovieDocument::shareWithFCP(QObject*) {
    platform::Error error;
    if (!save(&error)) {
        presentError(error);
        return;
    }
    std::unique_ptr<FWTFCPInterchangeXMLInterface> writer = FWTDocumentWindowParts::shared().fcpInterchangeXML();
    if (!writer || !m_movie) {
        return;
    }
    const QString fileName = QFileInfo(fileUrl().toLocalFile()).fileName();
    const QString output = fcpFileNameForMovieFile(fileName, QDir::tempPath());
    writer->setMovieName(QFileInfo(fileName).completeBaseName());
    writer->setMovieURL(fileUrl());
    const auto preset = documentSettings();
    const int timebase = preset ? preset->objectForKey(FWTDocumentSettingFrameRate).toInt() : int(m_movie->movieFrameRate());
    writer->setMovieDuration(m_movie->frameCount(), timebase);
    // Only a file written now is handed on: an older export of the same name would otherwise
    // open as if it were this one.
    if (!writer->writeToFile(output)) {
        if (sDomainLevel[ExportLogDomain] >= 1) {
            DXLog(QStringLiteral("%s - could not write %@"), __func__, output);
        }
        return;
    }
    platform::Workspace::openUrl(QUrl::fromLocalFile(output));
}

void FWTMovieDocument::exportToIMovie(QObject*) {
    std::unique_ptr<FWTIMovieExporterInterface> exporter = FWTDocumentWindowParts::shared().iMovieExporter(this);
    if (!exporter) {
        return;
    }
    FWTIMovieExporterInterface* raw = exporter.get();
    m_iMovieExporters.push_back(std::move(exporter));
    QPointer<FWTMovieDocument> self(this);
    raw->exportWithCompletionHandler([self, raw](bool) {
        if (!self) {
            return;
        }
        QTimer::singleShot(0, self, [self, raw] {
            auto& list = self->m_iMovieExporters;
            list.erase(std::remove_if(list.begin(), list.end(), [raw](const auto& e) { return e.get() == raw; }), list.end());
        });
    });
}

std::pair<int, int> FWTMovieDocument::limitGifRange(int from, int to) {
    if (to - from > MaximumGifFrames) {
        to = from + MaximumGifFrames;
    }
    return {from, to};
}

std::pair<int, int> FWTMovieDocument::gifRangeForMovie(unsigned frameCount) {
    return limitGifRange(0, int(frameCount));
}

std::pair<int, int> FWTMovieDocument::gifRangeForSelection(int selectionStart, int selectionEnd, int frameView) {
    if (selectionStart > 0 && selectionEnd > selectionStart) {
        return limitGifRange(selectionStart - 1, selectionEnd);
    }
    // No selection of two or more frames: nothing to export.
    return {frameView, frameView};
}

void FWTMovieDocument::exportAsGif(QObject*) {
    if (m_movie) {
        const auto [from, to] = gifRangeForMovie(m_movie->frameCount());
        gifExportFrom(from, to);
    }
}

void FWTMovieDocument::exportSelectionAsGif(QObject*) {
    if (m_movie) {
        const auto [from, to] = gifRangeForSelection(m_movie->selectionStart(), m_movie->selectionEnd(), m_movie->frameView());
        if (to > from) {
            gifExportFrom(from, to);
        }
    }
}

void FWTMovieDocument::gifExportFrom(int from, int to) {
    std::tie(from, to) = limitGifRange(from, to);
    auto* panel = new QFileDialog(mainWindow());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowTitle(text("Export Movie:"));
    panel->setLabelText(QFileDialog::Accept, text("Export"));
    panel->setNameFilter(QStringLiteral("GIF (*.gif)"));
    panel->setDefaultSuffix(QStringLiteral("gif"));
    panel->selectFile(QStringLiteral("%1 %2").arg(displayName(), text("Export")));
    panel->setWindowModality(Qt::WindowModal);
    QPointer<FWTMovieDocument> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel, from, to](int result) {
        const QStringList files = panel->selectedFiles();
        panel->deleteLater();
        if (result != QDialog::Accepted || files.isEmpty() || !self) {
            return;
        }
        const QUrl url = QUrl::fromLocalFile(files.first());
        QTimer::singleShot(0, self, [self, url, from, to] { self->gifExportToURL(url, from, to); });
    });
    panel->open();
}

void FWTMovieDocument::gifExportToURL(const QUrl& url, int from, int to) {
    std::unique_ptr<FWTGifExporterInterface> exporter = FWTDocumentWindowParts::shared().gifExporter(url);
    FWTMovieDocumentWindowController* controller = windowController();
    if (!exporter || !m_movie || !controller || to <= from) {
        return;
    }
    FWTGifExporterInterface* raw = exporter.get();
    m_gifExporters.push_back(std::move(exporter));
    controller->setProgress(0, 0, 20);
    controller->setProgressCancelHandler([raw] { raw->cancelExport(); });
    const unsigned count = unsigned(to - from);
    const double rate = m_movie->movieFrameRate();
    QPointer<FWTMovieDocument> self(this);
    raw->exportImages(
        count, rate,
        [self, from, count, rate](unsigned index) -> QImage {
            if (!self || !self->m_movie || !self->m_movie->theMovie() || rate <= 0) {
                return {};
            }
            const int percent = qMin(100, int((float(index + 1) / float(count)) * 100));
            if (FWTMovieDocumentWindowController* wc = self->windowController()) {
                if (percent < 100) {
                    wc->setProgress(percent, 1, 20);
                } else {
                    wc->setProgressIndeterminate();
                }
            }
            const double seconds = double(from + int(index)) * 100.0 / (rate * 100.0);
            const std::shared_ptr<DXImage> image = DXUQuickTimeMovie::frameImageAtTime(seconds, self->m_movie->theMovie());
            return image ? image->toQImage() : QImage();
        },
        [self, raw](bool) {
            if (!self) {
                return;
            }
            if (FWTMovieDocumentWindowController* wc = self->windowController()) {
                wc->setProgress(100, 2, 20);
            }
            QTimer::singleShot(0, self, [self, raw] {
                auto& list = self->m_gifExporters;
                list.erase(std::remove_if(list.begin(), list.end(), [raw](const auto& e) { return e.get() == raw; }), list.end());
            });
        });
}

void FWTMovieDocument::printDocument(QObject*) {
    m_printingController = FWTDocumentWindowParts::shared().flipBookPrintingController();
    if (!m_printingController) {
        return;
    }
    QPointer<FWTMovieDocument> self(this);
    m_printingController->printFlipBookForDocument(this, mainWindow(), [self](bool success) {
        if (!self) {
            return;
        }
        if (success && self->m_movie) {
            DXTracker::sharedTracker().trackEvent(QStringLiteral("FlipbookPrinting"), QStringLiteral("FramesCount"),
                                                  quint64(self->m_movie->frameCount()));
        }
        QTimer::singleShot(0, self, [self] { self->m_printingController.reset(); });
    });
}

// --- scripting --------------------------------------------------------------------------------

void FWTMovieDocument::handleCaptureCommand() {
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->captureButtonPressed(this);
    }
}

void FWTMovieDocument::handleStartTimeLapseCommand() {
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->startTimeLapse(this);
    }
}

void FWTMovieDocument::handleStopTimeLapseCommand() {
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->stopTimeLapse(this);
    }
}

bool FWTMovieDocument::isTimelapseRecording() const {
    FWTMovieDocumentWindowController* controller = windowController();
    return controller && controller->isTimeLapseRunning();
}

double FWTMovieDocument::timeLapseInterval() const {
    FWTMovieDocumentWindowController* controller = windowController();
    return controller && controller->timelapseController() ? controller->timelapseController()->timeLapseIntervalInSeconds() : 0.0;
}

void FWTMovieDocument::setTimeLapseInterval(double seconds) {
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->setTimeLapseIntervalInSeconds(seconds);
    }
}

// --- closing ----------------------------------------------------------------------------------

void FWTMovieDocument::close() {
    if (isClosing()) {
        return;
    }
    cleanupFreeDiskSpaceTimer();
    m_fileWatcher->watch({});
    Document::close();
    const quint64 frames = m_movie ? m_movie->frameCount() : 0;
    DXTracker::sharedTracker().trackEvent(QStringLiteral("CloseDocument"), QStringLiteral("FramesCount"), frames);
    if (m_movie) {
        m_movie->closeDocument();
        m_movie->setWindowController(nullptr);
    }
    m_movie.reset();
}
