/*
 * Ties a stop-motion movie (FWTMovie) to the platform document model: registration, reading and
 * reverting, the three save operations, and closing. The document owns the movie and an
 * FWTFileMoveWatcher. m_isInternalRename is raised around every file change the application makes
 * itself, and the watcher's queued events are discarded before it drops, so only outside renames
 * reach fileWasMoved. That slot either adopts the new location or moves the file back and warns
 * through the window controller. A free-disk-space timer samples the volume of the document file
 * while capturing needs it.
 */
#include "FWTMovieDocument.h"

#include "FWTDocumentWindowParts.h"
#include "FWTFileMoveWatcher.h"
#include "FWTMovieDocumentWindowController.h"

#include "Bundle.h"
#include "DXLog.h"
#include "DXPathUtils.h"
#include "DXTracker.h"
#include "DocumentController.h"
#include "FWTCaptureTrack.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTUserDefaultsController.h"
#include "LocalizedString.h"
#include "Movie.h"
#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// Indexes into sDomainLevel; each log call below checks the level of its domain before writing.
constexpr int SavingLogDomain = 2;
constexpr int CapturingLogDomain = 3;

// Looks the key up in the "FWTDocument" string table.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Editing error codes from the movie and this file become platform errors through
// FWTEditingErrors.
platform::Error saveError(int16_t code) { return FWTEditingErrors::editingErrorWithCode(code); }

// The four-character code of a type or creator text ("'FWPJ'" style, or plain); 0 for none.
quint32 fourCharCode(const QString& text) {
    // A quoted six-character text such as "'ABCD'" is reduced to its inner four characters. The
    // four Latin-1 bytes are packed with the first in the high byte, so "ABCD" gives 0x41424344.
    // Any other length gives 0, and callers then leave the attribute out.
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

// The watcher is a child QObject of the document. Every fileUrlChanged, including the one from
// setFileUrl in fileWasMoved, re-points it at the current file.
FWTMovieDocument::FWTMovieDocument(QObject* parent) : Document(parent) {
    m_fileWatcher = new FWTFileMoveWatcher(this);
    connect(m_fileWatcher, &FWTFileMoveWatcher::fileMoved, this, &FWTMovieDocument::fileWasMoved);
    connect(this, &Document::fileUrlChanged, this, &FWTMovieDocument::watchFile);
}

// The timer is stopped and the printing controller released explicitly, before the remaining
// members and the base class are torn down.
FWTMovieDocument::~FWTMovieDocument() {
    cleanupFreeDiskSpaceTimer();
    m_printingController.reset();
}

void FWTMovieDocument::registerDocumentType() {
    // The factory makes a new, empty document for every file of this type the document controller
    // opens.
    platform::DocumentController::sharedDocumentController().registerDocumentType(
        DocumentType, {FileExtension}, [] { return std::make_unique<FWTMovieDocument>(); });
    registerScriptingCommands();
}

void FWTMovieDocument::installExchangeFolder() {
    FWTCaptureTrack::setExchangeFolderFunction([] { return FWTUserDefaultsController::exchangeFolder(); });
    // When no exchange folder is available, the path held in the error's FilePathErrorKey is given
    // instead of an empty string.
    FWTEditingErrors::setExchangeFolderFunction([] {
        platform::Error error;
        const QString folder = FWTUserDefaultsController::exchangeFolder(&error);
        return folder.isEmpty() ? error.userInfo().value(platform::FilePathErrorKey).toString() : folder;
    });
}

// The undo manager is attached before the movie is stored; assigning a new movie destroys the
// previous one, and null simply clears it.
void FWTMovieDocument::setTheStopMotionMovie(std::unique_ptr<FWTMovie> movie) {
    if (movie) {
        movie->setUndoManager(undoManager());
    }
    m_movie = std::move(movie);
}

// --- windows ----------------------------------------------------------------------------------

void FWTMovieDocument::makeWindowControllers() {
    // Idempotent: a second call with a controller already present changes nothing. It creates an
    // empty movie if there is none, then links that movie to the new controller.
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
    // The new-movie sheet is offered once the window is on screen.
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->openNewMovieSheet();
    }
}

FWTMovieDocumentWindowController* FWTMovieDocument::windowController() const {
    const QList<platform::WindowController*> controllers = windowControllers();
    // Only the first controller counts; qobject_cast yields null if that controller is of another
    // type.
    return controllers.isEmpty() ? nullptr : qobject_cast<FWTMovieDocumentWindowController*>(controllers.first());
}

QWidget* FWTMovieDocument::mainWindow() const {
    FWTMovieDocumentWindowController* controller = windowController();
    return controller ? controller->window() : nullptr;
}

void FWTMovieDocument::initializeUntitled() { trackDocumentOpened(); }

void FWTMovieDocument::trackDocumentOpened() {
    DXTracker& tracker = DXTracker::sharedTracker();
    tracker.trackPageview(QStringLiteral("Document"));
    // This document is not listed yet while it is being made.
    const qsizetype count = platform::DocumentController::sharedDocumentController().documents().size() + 1;
    // The count includes this document, so with one other document open the event records "2"; a
    // first document records nothing.
    if (count >= 2) {
        tracker.trackEvent(QStringLiteral("MultipleDocuments"), QString::number(count));
    }
}

// --- reading ----------------------------------------------------------------------------------

bool FWTMovieDocument::readFromUrl(const QUrl& url, const QString&, platform::Error* error) {
    // A movie that already has storage means this is a revert.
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
    // Any nonzero code becomes the error, and the document closes itself before reporting failure.
    const int16_t code = m_movie->openDocumentAtFilePath(url.toLocalFile());
    if (code != 0) {
        if (error) {
            *error = FWTEditingErrors::editingErrorWithCode(code);
        }
        close();
        return false;
    }
    FWTMovieDocumentWindowController* controller = windowController();
    // The window is shown before setupDocument and restoreFromDocumentState, so the saved window
    // state is applied to a visible window.
    controller->showWindow();
    controller->setupDocument();
    controller->restoreFromDocumentState();
    return true;
}

// Reads into a fresh movie while the old one stays in place, so a failed revert leaves the
// document as it was. File watching is off during the read and is resumed on both outcomes.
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
        // Detaches the failed movie from the controller before it is destroyed on return.
        movie->setWindowController(nullptr);
        watchFile();
        if (error) {
            *error = FWTEditingErrors::editingErrorWithCode(code);
        }
        return false;
    }
    if (controller) {
        // Disconnects the controller before the swap so it stops using the old movie, which is
        // detached and destroyed only after the new one is installed.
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
    // The creator code comes from CFBundleSignature, and the type code from the first OS type of
    // the first document-type entry whose name equals `type`. A code that packs to 0 is left out.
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
        // Without a movie, every save operation fails with error 1004.
        return platform::setError(error, saveError(1004));
    }
    const QVariantMap attributes = fileAttributesToWrite(type);
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        // The window's state is stored in the document first, so the written file includes it.
        controller->saveToDocumentState();
    }
    // Files the application moves itself are no rename from outside.
    m_isInternalRename = true;
    int16_t code = 0;
    bool written = true;
    // Save updates the existing storage, SaveAs writes a new file with the type and creator
    // attributes, and SaveTo writes a flattened copy that sets its own error.
    switch (operation) {
    case SaveOperation::Save:
        code = m_movie->updateMovieStorage();
        break;
    case SaveOperation::SaveAs:
        if (FWTMovieDocumentWindowController* controller = windowController()) {
            if (FWTPreviewMovieControllerInterface* preview = controller->previewController()) {
                // The preview render is cancelled and waited for before the movie file is written
                // at the new path.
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
    // The watcher's events from this write are dropped while the internal-rename flag is still
    // raised.
    m_fileWatcher->discardPendingEvents();
    m_isInternalRename = false;
    // writeCopy has already filled in the error.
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
    // The private folder is on the target's volume so the final rename stays on one file system;
    // QTemporaryDir deletes the folder and anything left in it when it goes out of scope.
    QTemporaryDir folder(DXPathUtils::pathToTempFolderOnSameVolume(target) + QStringLiteral("/.fwtSaveTo_XXXXXX"));
    if (!folder.isValid()) {
        return platform::setError(error, saveError(1002));
    }
    const QString flattened = folder.filePath(QFileInfo(target).fileName());
    // The movie is restored right after flattening, whether or not flattening succeeded.
    m_movie->prepareMovieForSaveOperation(true);
    const moviekit::ResultCode result = movie->flattenToFile(flattened);
    m_movie->restoreMovieAfterSaveOperation();
    if (result != 0) {
        return platform::setError(error, saveError(int16_t(result)));
    }
    // A failed rename leaves the old target untouched and reports 1014, logging the system reason
    // at saving level 1 or above.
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
    // Changing the URL from inside the application is flagged, so fileWasMoved ignores it.
    m_isInternalRename = true;
    setFileUrl(url);
    m_isInternalRename = false;
}

void FWTMovieDocument::watchFile() {
    // A non-local or empty URL passes an empty path, which stops watching.
    m_fileWatcher->watch(fileUrl().isLocalFile() ? fileUrl().toLocalFile() : QString());
}

void FWTMovieDocument::fileWasMoved(const QString& oldPath, const QString& newPath) {
    const QUrl newUrl = newPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(newPath);
    // The event is ignored when there is no movie, the application moved the file itself, the URL
    // already matches, or the document has no file.
    if (!m_movie || m_isInternalRename || newUrl == fileUrl() || fileUrl().isEmpty()) {
        return;
    }
    // The document adopts the new location only when the file still exists and
    // takesNewNameAfterMove allows it for this movie; a deleted file or a refused move goes to
    // moveFileBack.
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
    // An empty new path means the file was deleted, so there is nothing to move back.
    if (newPath.isEmpty()) {
        moveError = platform::Error::withDescription(QStringLiteral("NSCocoaErrorDomain"), 4,
                                                     text("The file is no longer there."));
    } else if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(oldPath).constData()) == 0) {
        movedBack = true;
    } else {
        // errno is read right after the failed rename, before any other call can change it.
        moveError = platform::Error::withDescription(QStringLiteral("NSPOSIXErrorDomain"), errno,
                                                     QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Drops the events caused by moving the file back; watching is renewed only when the file is
    // at its old path again.
    m_fileWatcher->discardPendingEvents();
    if (movedBack) {
        watchFile();
    }
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        // The warning reports whether the file was moved back, with the reason when it was not.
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
    // The undo point is made before the preset changes, so undoing restores the previous preset.
    m_movie->createNewUndoPoint();
    m_movie->setUsedMoviePreset(std::move(preset));
}

// --- free disk space --------------------------------------------------------------------------

void FWTMovieDocument::setupFreeDiskSpaceTimer() {
    // A second call keeps the running timer. A new timer samples once at once and then on every
    // interval.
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

void FWTMovieDocument::cleanupFreeDiskSpaceTimer() { m_freeDiskSpaceTimer.reset(); }

void FWTMovieDocument::freeDiskSpaceTimerFired(QTimer* timer) {
    // A timeout from any timer other than the current one is ignored.
    if (timer && timer == m_freeDiskSpaceTimer.get()) {
        calculateFreeDiskSpace();
    }
}

void FWTMovieDocument::calculateFreeDiskSpace() {
    if (!fileUrl().isLocalFile()) {
        // An unsaved document has no volume to measure.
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
        DXLog(QStringLiteral("Free disk space at path %@ remaining: %lld"), path,
              static_cast<long long>(m_freeDiskSpace));
    }
}

QVariant FWTMovieDocument::collectionFromPropertyList(const QByteArray& data) {
    if (data.isEmpty()) {
        return {};
    }
    // Empty data and data that does not parse both give a null QVariant.
    return platform::PropertyList::fromData(data).value_or(QVariant());
}

// --- closing ----------------------------------------------------------------------------------

void FWTMovieDocument::close() {
    // The isClosing guard keeps a second close, such as one during a failed read, from running
    // twice.
    if (isClosing()) {
        return;
    }
    // The timer and the watcher stop before the base close. The frame count is read before the
    // movie is closed, detached and destroyed.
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
