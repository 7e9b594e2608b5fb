#pragma once
// Puts pictures into a document's movie as frames: image files chosen by the user, file URLs
// and picture data dropped on the timeline, and pictures downloaded from a still camera.
//
// Files are decoded one after another on the controller's own serial queue while the shared
// progress sheet runs on the document window (Cancel stops before the next file); every
// insertion, question and alert runs on the main thread, the worker waiting for each. A
// completion reports once, on the main thread, whether at least one frame went in.
//
// One controller per document window; created and destroyed on the main thread. Destroying
// it stops a running import after the file in hand.
#include "FWTExchangeParts.h"
#include "FWTMainThreadHop.h"
#include "FWTMovie.h"

#include "Image.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

#include <QWidget>

namespace platform {
class DispatchQueue;
}

class FWTImportController : public QObject, public FWTImportControllerInterface {
    Q_OBJECT
public:
    using Completion = std::function<void(bool success)>;
    // Turns one object of an import list into the file URL to read (an empty URL passes it
    // over). Runs on the import queue.
    using URLBlock = std::function<QUrl(const QVariant& object)>;

    // Identifiers of the alerts, for scripted answers.
    static inline const QString UnsupportedFilesQuestion = QStringLiteral("FWTImportUnsupportedFiles");
    static inline const QString ReadingFileFailedQuestion = QStringLiteral("FWTImportReadingFileFailed");
    static inline const QString NothingImportedNotice = QStringLiteral("FWTImportNothingImported");
    static inline const QString InsertionFailedAlert = QStringLiteral("FWTImportInsertionFailed");

    FWTImportController(FWTMovie* movie, QWidget* window, QObject* parent = nullptr);
    ~FWTImportController() override;

    bool supressImportErrors() const { return m_supressImportErrors; }
    // YES keeps the "nothing imported" notice and the insertion alert from showing (the
    // window sets it while a time lapse runs).
    void setSupressImportErrors(bool suppress) override { m_supressImportErrors = suppress; }
    FWTMovie* movie() const { return m_movie; }
    void setMovie(FWTMovie* movie) { m_movie = movie; }
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }
    bool isImageImportCanceled() const { return m_canceled; }
    // The serial queue's label: "com.draxo.fwt.import.<address>".
    QString queueLabel() const;

    // Picture files by path: only picture types, sorted by file name as people count (shot2
    // before Shot10). The forms without completion log a failure.
    void importFiles(const QStringList& paths);
    void importFiles(const QStringList& paths, Completion completion) override;
    // Dropped file URLs, in the order given.
    void importPasteboradItems(const QList<QUrl>& fileURLs);
    void importPasteboardItems(const QList<QUrl>& fileURLs, Completion completion);
    // The common road: objects turned into file URLs by `block` on the import queue.
    void importObjects(const QVariantList& objects, URLBlock block, Completion completion);

    // A dropped or downloaded picture inserted `frameCount` times, the new frames selected. A
    // null image does nothing (the completion is not called).
    void importFrameIntoMovie(const imaging::Image& image, unsigned frameCount);
    void importFrameIntoMovie(const imaging::Image& image, unsigned frameCount, Completion completion);
    // One insertion on the main thread; true when the frames went in.
    bool importFrameIntoMovie(const imaging::Image& image, unsigned frameCount, bool andSelect);

    // The progress sheet's Cancel: no file after the one in hand is read.
    void cancelImportFiles() { m_canceled = true; }

private:
    struct Run;
    bool askUnsupportedFiles();
    void beginImport(const QVariantList& objects, URLBlock block, Completion completion);
    void work(const std::shared_ptr<Run>& run);

    QPointer<FWTMovie> m_movie;
    QPointer<QWidget> m_window;
    bool m_supressImportErrors = false;
    int m_runningImports = 0; // begun and not yet ended (main thread)
    std::atomic<bool> m_canceled{false};
    FWTMainThreadHop m_hop;
    std::unique_ptr<platform::DispatchQueue> m_queue;
};
