#pragma once
// Writes a document's movie, whole or its selected frames, into a file with a named export
// setting. Two roads: the export panel (a save panel whose accessory offers every setting of
// the settings file "Export" and every movie format this machine writes, which the user may
// customise), and the folder road, which exports under the first free name in a folder
// ("<document> Export <n>.<ext>"; the iMovie hand-off uses it).
//
// The export runs on the controller's worker thread on a copy of the project movie, so the
// progress sheet stays live and its Cancel works; the file is written under a hidden name in
// the target's folder and renamed over the target in one step once complete, so a failed or
// cancelled export leaves an existing target untouched. Exactly one delegate message ends
// every attempt.
//
// Main thread only. The delegate (the document) releases the controller after its callback,
// on a later turn: nothing here touches the controller once the delegate has been told.
#include "FWTExchangeParts.h"
#include "FWTMovie.h"

#include "Error.h"
#include "ExportSetting.h"

#include <QComboBox>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class FWTMovieDocument;
namespace platform {
class DispatchQueue;
}

// Keys of an export component's description.
inline const QString DXQuickTimeComponentName = QStringLiteral("DXQuickTimeComponentName");
inline const QString DXQuickTimeComponentSubType = QStringLiteral("DXQuickTimeComponentSubType");
inline const QString DXQuickTimeComponentManufacturer = QStringLiteral("DXQuickTimeComponentManufacturer");

class FWTExportController : public QObject, public FWTExportControllerInterface {
    Q_OBJECT
public:
    // The error domain of failed exports; the code is the movie toolbox's result code.
    static inline const QString ErrorDomain = QStringLiteral("FWTExportErrorDomain");
    static inline const QString TemporarySettingName = QStringLiteral("TempExportSetting");
    static inline const QString TemporarySettingID = QStringLiteral("com.draxo.TEMPExporter");

    // The movie to export and the window that carries the panel and progress sheet. The
    // document's file name (for proposed names) is the movie's; setDocumentFilePath() overrides.
    FWTExportController(FWTMovie* movie, QWidget* window, bool exportSelectionOnly,
                        std::optional<moviekit::ExportSetting> setting = std::nullopt, QObject* parent = nullptr);
    // For a document: its movie, its window and its file.
    FWTExportController(FWTMovieDocument* document, bool exportSelectionOnly,
                        std::optional<moviekit::ExportSetting> setting = std::nullopt, QObject* parent = nullptr);
    ~FWTExportController() override;

    FWTExportControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(FWTExportControllerDelegate* delegate) override { m_delegate = delegate; }
    FWTMovie* movie() const { return m_movie; }
    QWidget* window() const { return m_window; }
    bool exportSelectionOnly() const { return m_exportSelectionOnly; }
    QString documentFilePath() const;
    void setDocumentFilePath(const QString& path) { m_documentFilePath = path; }

    // The named settings of "Export" (sorted by name) and the installed formats.
    bool loadExportSettings();
    bool loadExportComponents();
    const std::vector<moviekit::ExportSetting>& exportSettings() const { return m_exportSettings; }
    const QVariantList& exportComponents() const { return m_exportComponents; }
    const std::optional<moviekit::ExportSetting>& selectedExportSetting() const { return m_selectedExportSetting; }
    void setSelectedExportSetting(std::optional<moviekit::ExportSetting> setting);
    // The setting whose name is the name of the preset's export setting ID; none when the ID
    // names no listed setting.
    std::optional<moviekit::ExportSetting> preferredExportSettingForMoviePreset(const QVariantMap& preset) const;

    // The save panel's accessory: the exporter pop-up and the Customize… button (made on first
    // use, which also makes the initial selection).
    QWidget* accessoryView();
    QComboBox* exportersPopUpButton() const { return m_popUp; }
    QPushButton* customizeExporterButton() const { return m_customizeButton; }
    void rebuildExportersPopUp();
    // The pop-up's choice: a setting, a format (a temporary setting for it), or for the
    // separator and the header the setting stays.
    void selectExporter(int index);
    // The selected format's own settings dialog, for the temporary setting.
    void customizeExporter();

    // The panel road: a save panel as a sheet on the window, then the export.
    void openExportPanel(QObject* sender = nullptr) override;
    QFileDialog* exportPanel() const { return m_exportPanel; }
    // The folder road.
    void exportToFolder(const QString& folder);
    // The export itself; returns at once, the delegate hears the outcome.
    void exportToFile(const QString& target);
    // Whether an export is running.
    bool isExporting() const { return m_exporting; }
    // The progress sheet's Cancel.
    void cancelExport() { m_cancel = true; }

    // Progress of the export (message 0 open, 1 update, 2 close; fraction 0…1). Always true.
    bool exportCallbackForMovie(int message, double percentDone);

private:
    void applyPanelRules();
    void finishExport(const QString& target, const QString& workPath, int16_t code, const QString& message);

    QPointer<FWTMovie> m_movie;
    QPointer<QWidget> m_window;
    FWTExportControllerDelegate* m_delegate = nullptr;
    bool m_exportSelectionOnly = false;
    QString m_documentFilePath;
    std::vector<moviekit::ExportSetting> m_exportSettings;
    QVariantList m_exportComponents;
    std::optional<moviekit::ExportSetting> m_selectedExportSetting;
    QPointer<QWidget> m_accessoryView;
    QPointer<QComboBox> m_popUp;
    QPointer<QPushButton> m_customizeButton;
    QPointer<QFileDialog> m_exportPanel;
    bool m_exporting = false;
    std::atomic<bool> m_cancel{false};
    // The worker's latest fraction; one main-thread update is pending at a time.
    std::atomic<double> m_fraction{0};
    std::atomic<bool> m_progressPending{false};
    std::unique_ptr<platform::DispatchQueue> m_worker;
};
