#pragma once
// Hands a document's whole movie to iMovie: exports it with the preset's preview setting into
// the last drop-box folder that iMovie's shared preferences list (the folder road of the
// export controller), then launches iMovie, or, when it runs, offers to reopen it so that it
// picks the movie up (quit, polled every 0.1 s up to 20 times, then relaunched). The
// completion runs exactly once. Main thread only.
#include "FWTApplicationLauncher.h"
#include "FWTExchangeParts.h"

#include "ExportSetting.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FWTExportController;
class FWTMovie;
class FWTMovieDocument;
class FWTMoviePreset;

inline const QString FWTIMovieBundleIdentifier = QStringLiteral("com.apple.iMovieApp");

class FWTIMovieExporter : public QObject, public FWTIMovieExporterInterface, public FWTExportControllerDelegate {
    Q_OBJECT
public:
    // Runs `fn` once after `delay` on the main thread (the termination poll's ticks).
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)>;

    static inline const QString ReopenQuestion = QStringLiteral("FWTIMovieReopen");
    static inline const QString NoDropBoxNotice = QStringLiteral("FWTIMovieNoDropBox");

    explicit FWTIMovieExporter(FWTMovieDocument* document, QObject* parent = nullptr);
    FWTIMovieExporter(FWTMovie* movie, QWidget* window, const QString& documentFilePath,
                      std::shared_ptr<FWTMoviePreset> preset, QObject* parent = nullptr);
    ~FWTIMovieExporter() override;

    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }

    void exportWithCompletionHandler(std::function<void(bool success)> completion) override;

    // The drop-box folder, or empty.
    static QString inboxURL();
    // The preset's preview setting ("PreviewSettingID", else the default preview setting).
    std::optional<moviekit::ExportSetting> exportSetting() const;
    FWTExportController* exportController() const { return m_exportController.get(); }

    void exportControllerDidFinishExportToFile(FWTExportControllerInterface*, const QString& path) override;
    void exportControllerExportToPathDidFail(FWTExportControllerInterface*, const QString&,
                                             const platform::Error&) override;
    void exportControllerExportToFileDidFail(FWTExportControllerInterface*, const QString&,
                                             const platform::Error&) override;
    void exportControllerDidCancelExport(FWTExportControllerInterface*) override;

    // Quits every running iMovie and relaunches it once it has gone.
    void restartIMovie();

private:
    void performCompletionHandler(bool success);
    void pollTermination(int application, int repeats);

    FWTMovie* m_movie = nullptr;
    QPointer<QWidget> m_window;
    QString m_documentFilePath;
    std::shared_ptr<FWTMoviePreset> m_preset;
    std::unique_ptr<FWTExportController> m_exportController;
    std::function<void(bool)> m_completionHandler;
    Scheduler m_scheduler;
};
