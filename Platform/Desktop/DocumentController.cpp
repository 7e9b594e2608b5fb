/*
 * Keeps an ordered registry of document types (the first one is the default), the open documents,
 * and a list of recent file URLs that is read lazily from user defaults. Opening a file first
 * looks for a document that already has that file. If there is none, it picks a type by the file's
 * extension, makes a document with that type's factory, reads the file, sets the file state, adds
 * the document and notes the URL as recent, then makes and shows the windows. Reviewing and
 * closing documents is asynchronous: reviewNext asks one document at a time through
 * Document::canClose and goes on only from that document's callback. Failures are reported through
 * setError into the caller's optional Error.
 */
#include "DocumentController.h"

#include "Alert.h"
#include "DesktopText.h"
#include "Document.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {

// Every error this controller makes uses this domain. The two codes tell apart "no usable type"
// (262) from "the factory returned nothing" (256).
const QString DocumentErrorDomain = QStringLiteral("NSCocoaErrorDomain");
constexpr int FileReadUnknownError = 256;
constexpr int FileReadUnsupportedTypeError = 262;

} // namespace

DocumentController::DocumentController() = default;

DocumentController& DocumentController::sharedDocumentController() {
    // The controller is built on the first call and never destroyed, so it never deletes the
    // documents parented to it at exit.
    static DocumentController* controller = new DocumentController; // lives for the process
    return *controller;
}

// Registering a name that already exists replaces its extensions and factory in place and keeps
// its position, so re-registering the first type keeps it the default. Extensions are matched
// against a lower-cased suffix, so any upper-case extension registered here never matches.
void DocumentController::registerDocumentType(const QString& type, const QStringList& extensions, Factory factory) {
    for (Type& existing : m_types) {
        if (existing.name == type) {
            existing.extensions = extensions;
            existing.factory = std::move(factory);
            return;
        }
    }
    m_types.append(Type{type, extensions, std::move(factory)});
}

// With no registered type this is an empty string, and openUntitledDocumentAndDisplay then fails
// with the unsupported-type error.
QString DocumentController::defaultType() const { return m_types.isEmpty() ? QString() : m_types.constFirst().name; }

// Only the text after the last dot is used, lower-cased: "Notes.TXT" gives "txt". The first type
// in registration order that lists it wins. A file with no suffix, or with an unlisted one, gives
// an empty name.
QString DocumentController::typeForUrl(const QUrl& url) const {
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    for (const Type& type : m_types) {
        if (type.extensions.contains(extension)) {
            return type.name;
        }
    }
    return {};
}

// The untitled number is incremented before use, so the first untitled document is 1. Numbers are
// never reused after a close. The document is initialized and added before its window controllers
// are made.
Document* DocumentController::openUntitledDocumentAndDisplay(bool display, Error* error) {
    const QString type = defaultType();
    if (type.isEmpty() || !m_types.constFirst().factory) {
        setError(error, Error::withDescription(DocumentErrorDomain, FileReadUnsupportedTypeError,
                                               desktopText(QStringLiteral("No document type is known."))));
        return nullptr;
    }
    std::unique_ptr<Document> made = m_types.constFirst().factory();
    if (!made) {
        setError(error, Error::withDescription(DocumentErrorDomain, FileReadUnknownError,
                                               desktopText(QStringLiteral("The document could not be created."))));
        return nullptr;
    }
    // Ownership passes from the unique_ptr to the controller, which becomes the document's QObject
    // parent in addDocument.
    Document* document = made.release();
    document->setFileType(type);
    document->setUntitledNumber(++m_untitledCount);
    document->initializeUntitled();
    addDocument(document);
    document->makeWindowControllers();
    if (display) {
        document->showWindows();
    }
    return document;
}

// An already open document is returned (and shown when display is set) without reading the file
// again or touching the recent list.
Document* DocumentController::openDocumentWithContentsOfUrl(const QUrl& url, bool display, Error* error) {
    if (Document* open = documentForUrl(url)) {
        if (display) {
            open->showWindows();
        }
        return open;
    }
    // Type names are unique because registerDocumentType replaces by name, so at most one
    // candidate matches.
    const QString typeName = typeForUrl(url);
    const Type* type = nullptr;
    for (const Type& candidate : m_types) {
        if (candidate.name == typeName) {
            type = &candidate;
        }
    }
    if (!type || !type->factory) {
        setError(
            error,
            Error::withDescription(
                DocumentErrorDomain, FileReadUnsupportedTypeError,
                desktopText(QStringLiteral("The document \"%1\" could not be opened because its type is not known."))
                    .arg(QFileInfo(url.toLocalFile()).fileName())));
        return nullptr;
    }
    // If reading fails, readFromUrl is handed the caller's error, and `made` is destroyed on
    // return, so nothing is added or noted as recent.
    std::unique_ptr<Document> made = type->factory();
    if (!made) {
        setError(error, Error::withDescription(DocumentErrorDomain, FileReadUnknownError,
                                               desktopText(QStringLiteral("The document could not be created."))));
        return nullptr;
    }
    if (!made->readFromUrl(url, type->name, error)) {
        return nullptr;
    }
    // File URL, type and date are set only after a successful read. The modification date is
    // stored in UTC. Clearing the change count means a freshly read document does not count as
    // edited.
    made->setFileUrl(url);
    made->setFileType(type->name);
    made->setFileModificationDate(QFileInfo(url.toLocalFile()).lastModified().toUTC());
    made->updateChangeCount(Document::ChangeType::Cleared);
    Document* document = made.release();
    addDocument(document);
    noteNewRecentDocumentUrl(url);
    document->makeWindowControllers();
    if (display) {
        document->showWindows();
    }
    return document;
}

// Null documents, and documents already in the list, are ignored, so adding a document twice does
// not duplicate it.
void DocumentController::addDocument(Document* document) {
    if (!document || documents().contains(document)) {
        return;
    }
    document->setParent(this);
    m_documents.append(document);
}

// This only drops the entry from the list; the document's QObject parent stays this controller.
void DocumentController::removeDocument(Document* document) { m_documents.removeAll(document); }

// m_documents holds QPointers, which become null when a document is destroyed. This copy leaves
// those out, so callers see only live documents, while the null entries stay in m_documents until
// removeDocument or resetForTesting.
QList<Document*> DocumentController::documents() const {
    QList<Document*> result;
    for (const auto& document : m_documents) {
        if (document) {
            result.append(document);
        }
    }
    return result;
}

// A document matches by identical URL or by the same canonical path, which resolves symbolic links
// and "." and "..". canonicalFilePath is empty for a file that does not exist, so the path
// comparison applies only to existing files.
Document* DocumentController::documentForUrl(const QUrl& url) const {
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    for (Document* document : documents()) {
        if (document->fileUrl() == url
            || (!path.isEmpty() && QFileInfo(document->fileUrl().toLocalFile()).canonicalFilePath() == path)) {
            return document;
        }
    }
    return nullptr;
}

Document* DocumentController::documentForWindow(const QWidget* window) const {
    WindowController* controller = WindowController::controllerForWindow(window);
    return controller ? controller->document() : nullptr;
}

// The first document, in list order, that has a window controller reporting itself as main.
Document* DocumentController::currentDocument() const {
    for (Document* document : documents()) {
        for (WindowController* controller : document->windowControllers()) {
            if (controller->isMainWindowController()) {
                return document;
            }
        }
    }
    return nullptr;
}

bool DocumentController::hasEditedDocuments() const {
    for (Document* document : documents()) {
        if (document->isDocumentEdited()) {
            return true;
        }
    }
    return false;
}

// Non-local URLs are ignored. Loading first keeps the stored list from being overwritten by an
// empty one. An existing entry moves to the front, and with 10 entries already a new URL pushes
// out the oldest.
void DocumentController::noteNewRecentDocumentUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return;
    }
    loadRecentDocuments();
    m_recent.removeAll(url);
    m_recent.prepend(url);
    while (m_recent.size() > MaximumRecentDocumentCount) {
        m_recent.removeLast();
    }
    saveRecentDocuments();
    emit recentDocumentsChanged();
}

QList<QUrl> DocumentController::recentDocumentUrls() const {
    // The lazy load fills the m_recent cache, hence the const_cast in a const getter.
    const_cast<DocumentController*>(this)->loadRecentDocuments();
    return m_recent;
}

void DocumentController::clearRecentDocuments() {
    m_recent.clear();
    // Marking the list as loaded stops a later loadRecentDocuments from reading the stored paths
    // back in.
    m_recentLoaded = true;
    saveRecentDocuments();
    emit recentDocumentsChanged();
}

void DocumentController::clearRecentDocuments(const QVariant&) { clearRecentDocuments(); }

// Stored paths are read once per run, or again after resetForTesting. Empty paths are skipped, and
// at most MaximumRecentDocumentCount entries are kept.
void DocumentController::loadRecentDocuments() {
    if (m_recentLoaded) {
        return;
    }
    m_recentLoaded = true;
    m_recent.clear();
    for (const QString& path : UserDefaults::standardUserDefaults().stringArrayForKey(RecentDocumentsKey)) {
        if (!path.isEmpty() && m_recent.size() < MaximumRecentDocumentCount) {
            m_recent.append(QUrl::fromLocalFile(path));
        }
    }
}

// Stored as local file paths, not URLs, matching what loadRecentDocuments reads back.
void DocumentController::saveRecentDocuments() const {
    QVariantList paths;
    for (const QUrl& url : m_recent) {
        paths.append(url.toLocalFile());
    }
    UserDefaults::standardUserDefaults().setObject(paths, RecentDocumentsKey);
}

// Only edited documents are asked, and none is closed (closing is false).
void DocumentController::reviewUnsavedDocuments(std::function<void(bool)> done) {
    QList<QPointer<Document>> pending;
    for (Document* document : documents()) {
        if (document->isDocumentEdited()) {
            pending.append(document);
        }
    }
    reviewNext(std::move(pending), false, std::move(done));
}

// Every document is asked, and each one that may close is closed right after its answer.
void DocumentController::closeAllDocuments(std::function<void(bool)> done) {
    QList<QPointer<Document>> pending;
    for (Document* document : documents()) {
        pending.append(document);
    }
    reviewNext(std::move(pending), true, std::move(done));
}

// Null entries are documents destroyed while an earlier one was being asked, so they are skipped.
// An empty list calls done(true) at once, and synchronously, when there is nothing to ask.
void DocumentController::reviewNext(QList<QPointer<Document>> pending, bool closing, std::function<void(bool)> done) {
    while (!pending.isEmpty() && !pending.constFirst()) {
        pending.removeFirst();
    }
    if (pending.isEmpty()) {
        done(true);
        return;
    }
    QPointer<Document> document = pending.takeFirst();
    document->canClose(
        [this, document, pending = std::move(pending), closing, done = std::move(done)](bool ok) mutable {
            if (!ok) {
                done(false); // the user cancelled: the rest is not asked
                return;
            }
            // The document can be destroyed during its own canClose, so it is checked again before
            // closing.
            if (closing && document) {
                document->close();
            }
            reviewNext(std::move(pending), closing, std::move(done));
        });
}

// An injected panel takes precedence. Otherwise a Qt save dialog is opened over the document's
// sheet window and prefilled with its display name; cancelling gives an empty QUrl.
QUrl DocumentController::runSavePanel(Document* document) const {
    if (m_savePanel) {
        return m_savePanel(document);
    }
    const QString path = QFileDialog::getSaveFileName(document ? document->windowForSheet() : nullptr,
                                                      desktopText(QStringLiteral("Save")),
                                                      document ? document->displayName() : QString());
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

void DocumentController::newDocument(const QVariant&) {
    Error error;
    if (!openUntitledDocumentAndDisplay(true, &error)) {
        Alert::presentError(error, nullptr);
    }
}

// A cancelled panel gives no URLs, so nothing happens. Each URL is opened in order, and a failed
// one shows its error without stopping the rest.
void DocumentController::openDocument(const QVariant&) {
    QList<QUrl> urls;
    if (m_openPanel) {
        urls = m_openPanel();
    } else {
        for (const QString& path : QFileDialog::getOpenFileNames(nullptr, desktopText(QStringLiteral("Open")))) {
            urls.append(QUrl::fromLocalFile(path));
        }
    }
    for (const QUrl& url : urls) {
        Error error;
        if (!openDocumentWithContentsOfUrl(url, true, &error)) {
            Alert::presentError(error, nullptr);
        }
    }
}

// Documents are unparented and deleted through the event loop rather than at once. Resetting the
// counters makes untitled numbering restart at 1 and makes the recent list be read again on next
// use.
void DocumentController::resetForTesting() {
    for (Document* document : documents()) {
        document->setParent(nullptr);
        document->deleteLater();
    }
    m_documents.clear();
    m_types.clear();
    m_recent.clear();
    m_recentLoaded = false;
    m_untitledCount = 0;
    m_savePanel = {};
    m_openPanel = {};
}

} // namespace platform
