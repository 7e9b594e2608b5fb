#pragma once
// One open project: the document of a movie file. It owns the project's movie, makes exactly
// one document window controller, lets the movie read and write the project file, hands out
// the movie preset in use (which is also the document state the window writes into before
// each save), measures the free space of the project's volume once a second for the capture
// check, notices a project file renamed or moved from outside, and is where export, the
// Final Cut and iMovie hand-offs, animated GIFs, flip-book printing and the scripting
// commands start. Main thread only.
#include "FWTExchangeParts.h"

#include "Document.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class FWTFileMoveWatcher;
class FWTMovie;
class FWTMovieDocumentWindowController;
class FWTMoviePreset;

class FWTMovieDocument : public platform::Document, public FWTExportControllerDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isTimelapseRecording READ isTimelapseRecording)
    Q_PROPERTY(double timeLapseInterval READ timeLapseInterval WRITE setTimeLapseInterval)

public:
    // The document type and its file extension.
    inline static const QString DocumentType = QStringLiteral("Framewright Project");
    inline static const QString FileExtension = QStringLiteral("mov");
    // The free space reported while the project has no file: "never too little".
    static constexpr qint64 UnknownFreeDiskSpace = 2147483647;
    // The free-disk-space check's period.
    static constexpr int FreeDiskSpaceIntervalMs = 1000;

    explicit FWTMovieDocument(QObject* parent = nullptr);
    ~FWTMovieDocument() override;

    // Registers the document type with the shared document controller and the document's
    // scripting commands.
    static void registerDocumentType();
    // The scripting commands (capture, time lapse), each for the document named by its first
    // argument (its name or path; empty: the main window's document, else the first open).
    static void registerScriptingCommands();
    static FWTMovieDocument* documentForScripting(const QString& name);
    // The capture track and the editing errors find frames for the graphics application in the
    // user's exchange folder. When it cannot be made the capture track gets none (and tells
    // the user it cannot hand frames over), and messages still name where it belongs.
    static void installExchangeFolder();

    FWTMovie* theStopMotionMovie() const { return m_movie.get(); }
    void setTheStopMotionMovie(std::unique_ptr<FWTMovie> movie);

    // --- windows ---
    void makeWindowControllers() override;
    // The platform's showing, then the new-document sheet while the movie has no file.
    void showWindows() override;
    FWTMovieDocumentWindowController* windowController() const;
    QWidget* mainWindow() const;
    void initializeUntitled() override;

    // --- reading and writing ---
    bool readFromUrl(const QUrl& url, const QString& type, platform::Error* error) override;
    bool writeToUrl(const QUrl& url, const QString& type, SaveOperation operation, const QUrl& originalUrl,
                    platform::Error* error) override;
    // Type and creator codes from the application's information dictionary, when it has them.
    QVariantMap fileAttributesToWrite(const QString& type) const;

    // --- file location ---
    // The application itself gives the document its file (after the new-document sheet).
    void setDocumentURL(const QUrl& url);
    QUrl documentURL() const { return fileUrl(); }
    bool isInternalRename() const { return m_isInternalRename; }
    // The project file was found at `newPath` (empty: gone). An opened project, or a new one
    // reached through its hard link, takes the new name; a new project without the link is
    // moved back and the window says so.
    void fileWasMoved(const QString& oldPath, const QString& newPath);
    // Whether the document simply takes the new name: the movie opened the file (it was not
    // created here) or reaches it through its hard link. Otherwise it reaches the file by its
    // name, which must therefore stay.
    static bool takesNewNameAfterMove(bool createdMovie, bool usesHardLink) { return !createdMovie || usesHardLink; }
    // Moves the project file from `newPath` (empty: gone) back to `oldPath` and shows the
    // window's file-moved sheet with the outcome.
    void moveFileBack(const QString& oldPath, const QString& newPath);
    FWTFileMoveWatcher* fileMoveWatcher() const { return m_fileWatcher; }

    // --- settings ---
    // The movie's preset in use; the same dictionary is the document state.
    std::shared_ptr<FWTMoviePreset> documentSettings() const;
    std::shared_ptr<FWTMoviePreset> documentStateSettings() const { return documentSettings(); }
    // An undo point, then the preset is applied to the movie.
    void setDocumentSettings(std::shared_ptr<FWTMoviePreset> preset);

    // --- free disk space (MiB) ---
    qint64 freeDiskSpace() const { return m_freeDiskSpace; }
    void setupFreeDiskSpaceTimer();
    void cleanupFreeDiskSpaceTimer();
    bool hasFreeDiskSpaceTimer() const { return m_freeDiskSpaceTimer != nullptr; }
    QTimer* freeDiskSpaceTimer() const { return m_freeDiskSpaceTimer.get(); }
    void freeDiskSpaceTimerFired(QTimer* timer);
    void calculateFreeDiskSpace();

    // --- export and printing ---
    Q_INVOKABLE void exportTheMovie(QObject* sender);
    Q_INVOKABLE void exportSelectionOfTheMovie(QObject* sender);
    Q_INVOKABLE void shareWithFCP(QObject* sender);
    Q_INVOKABLE void exportToIMovie(QObject* sender);
    Q_INVOKABLE void exportAsGif(QObject* sender);
    Q_INVOKABLE void exportSelectionAsGif(QObject* sender);
    Q_INVOKABLE void printDocument(QObject* sender);
    // Frames from + 1 … to (1-based), at most 200 of them: asks for the file, then exports.
    void gifExportFrom(int from, int to);
    void gifExportToURL(const QUrl& url, int from, int to);
    // The range the two GIF commands export (from, to), limited to 200 frames.
    static std::pair<int, int> gifRangeForMovie(unsigned frameCount);
    static std::pair<int, int> gifRangeForSelection(int selectionStart, int selectionEnd, int frameView);
    static std::pair<int, int> limitGifRange(int from, int to);
    // The Final Cut XML path for a project file name in a folder.
    static QString fcpFileNameForMovieFile(const QString& fileName, const QString& folder);
    // Where the Final Cut XML of a project is written before it is opened: a folder of the
    // user's cache that only the user can enter; empty when it cannot be made so.
    static QString fcpInterchangeFolder();

    void exportControllerDidFinishExportToFile(FWTExportControllerInterface* controller, const QString& path) override;
    void exportControllerExportToPathDidFail(FWTExportControllerInterface* controller, const QString& path,
                                             const platform::Error& error) override;
    void exportControllerExportToFileDidFail(FWTExportControllerInterface* controller, const QString& path,
                                             const platform::Error& error) override;
    void exportControllerDidCancelExport(FWTExportControllerInterface* controller) override;

    // --- scripting ---
    void handleCaptureCommand();
    void handleStartTimeLapseCommand();
    void handleStopTimeLapseCommand();
    bool isTimelapseRecording() const;
    double timeLapseInterval() const;
    void setTimeLapseInterval(double seconds);

    // A property-list value read from data (XML or binary); nil for empty or unreadable data.
    static QVariant collectionFromPropertyList(const QByteArray& data);

    // --- closing ---
    void close() override;

private:
    bool revertMovie(const QUrl& url, platform::Error* error);
    bool writeCopy(const QString& path, platform::Error* error);
    void trackDocumentOpened();
    void watchFile();
    void releaseExporter(FWTExportControllerInterface* controller);

    std::unique_ptr<FWTMovie> m_movie;
    std::unique_ptr<FWTFlipBookPrintingControllerInterface> m_printingController;
    std::vector<std::unique_ptr<FWTExportControllerInterface>> m_exportControllers;
    std::vector<std::unique_ptr<FWTIMovieExporterInterface>> m_iMovieExporters;
    std::vector<std::unique_ptr<FWTGifExporterInterface>> m_gifExporters;
    bool m_isInternalRename = false;
    qint64 m_freeDiskSpace = 0;
    std::unique_ptr<QTimer> m_freeDiskSpaceTimer;
    FWTFileMoveWatcher* m_fileWatcher = nullptr;
};
