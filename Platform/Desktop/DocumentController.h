#pragma once

#include "Error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class Document;

// Keeps the open documents: makes new and opened ones by type, finds the document of a file
// or window, remembers recently opened files, and reviews unsaved documents before the
// application quits. One per process, main thread only.
//
// It is the last object of the action chain and answers "newDocument:" and
// "openDocument:".
class DocumentController : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Document>()>;
    // Asks the user for a file to save `document` to; an empty URL means cancelled.
    using SavePanel = std::function<QUrl(Document* document)>;
    // Asks the user for files to open; empty means cancelled.
    using OpenPanel = std::function<QList<QUrl>()>;
    // How many recent files are kept, and the user default that keeps their paths.
    static constexpr int MaximumRecentDocumentCount = 10;
    inline static const QString RecentDocumentsKey = QStringLiteral("RecentDocumentPaths");

    static DocumentController& sharedDocumentController();

    // Document types: a type name, the file extensions that mean it (lower case, without the
    // dot) and how to make a document of it. The first registered type is the default.
    void registerDocumentType(const QString& type, const QStringList& extensions, Factory factory);
    QString defaultType() const;
    QString typeForUrl(const QUrl& url) const;

    // A new untitled document of the default type, added and (with display) shown.
    Document* openUntitledDocumentAndDisplay(bool display, Error* error);
    // The document of the file: the open one when there is one, else read from the file,
    // added, noted as recent and (with display) shown. Null with an error when it cannot be read.
    Document* openDocumentWithContentsOfUrl(const QUrl& url, bool display, Error* error);

    void addDocument(Document* document); // takes ownership (as the document's parent)
    void removeDocument(Document* document);
    QList<Document*> documents() const;
    Document* documentForUrl(const QUrl& url) const;
    Document* documentForWindow(const QWidget* window) const;
    // The document of the main window, if any.
    Document* currentDocument() const;
    bool hasEditedDocuments() const;

    // Recent documents, newest first, at most MaximumRecentDocumentCount; kept across runs.
    void noteNewRecentDocumentUrl(const QUrl& url);
    QList<QUrl> recentDocumentUrls() const;
    void clearRecentDocuments();

    // Before quitting: every edited document is asked in turn (see Document::canClose);
    // `done(true)` when the application may quit (every document saved or discarded), false
    // when the user cancelled.
    void reviewUnsavedDocuments(std::function<void(bool mayQuit)> done);
    // Closes every document that may close (asking about unsaved ones); `done(true)` when all
    // are closed.
    void closeAllDocuments(std::function<void(bool allClosed)> done);

    // The file panels, replaceable (tests script them; the application may style them).
    void setSavePanel(SavePanel panel) { m_savePanel = std::move(panel); }
    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }
    QUrl runSavePanel(Document* document) const;

    // Test-only: closes nothing, forgets documents, types and panels, and reads the recent
    // files again on next use.
    void resetForTesting();

public slots:
    void newDocument(const QVariant& sender);
    void openDocument(const QVariant& sender);
    void clearRecentDocuments(const QVariant& sender);

signals:
    void recentDocumentsChanged();

private:
    DocumentController();
    void reviewNext(QList<QPointer<Document>> pending, bool closing, std::function<void(bool)> done);
    void saveRecentDocuments() const;
    void loadRecentDocuments();

    struct Type {
        QString name;
        QStringList extensions;
        Factory factory;
    };
    QList<Type> m_types;
    QList<QPointer<Document>> m_documents;
    QList<QUrl> m_recent;
    bool m_recentLoaded = false;
    int m_untitledCount = 0;
    SavePanel m_savePanel;
    OpenPanel m_openPanel;
};

} // namespace platform
