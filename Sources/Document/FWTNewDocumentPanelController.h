#pragma once
// The sheet a new document opens with: a save panel in which the user names the project file
// and chooses the movie preset (the preset views are the panel's accessory). Create is
// refused while the preset does not pass its seven validations. When the sheet ends, the
// window controller is told (newMovieSheetDidClose) and reads the results here.
#include "FWTMoviePresetsViewsDelegate.h"

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class FWTMovieDocumentWindowController;
class QLabel;
class FWTMoviePreset;
class FWTMoviePresetsViews;

// The save panel of the sheet: it refuses to finish while its controller says no.
class FWTNewDocumentSavePanel : public QFileDialog {
    Q_OBJECT
public:
    FWTNewDocumentSavePanel(QWidget* parent, std::function<bool()> isValid);
    void accept() override;
    // Puts the accessory view below the panel's own controls.
    void setAccessoryView(QWidget* view);
    QWidget* accessoryView() const { return m_accessory; }
    // A line of text above the accessory view.
    void setMessage(const QString& message);
    QString message() const;

private:
    std::function<bool()> m_isValid;
    QPointer<QWidget> m_accessory;
    QPointer<QLabel> m_message;
};

class FWTNewDocumentPanelController : public QObject, public FWTMoviePresetsViewsDelegate {
    Q_OBJECT
public:
    inline static const QString LastRootDirectoryKey = QStringLiteral("NSNavLastRootDirectory");

    explicit FWTNewDocumentPanelController(FWTMovieDocumentWindowController* windowController);
    ~FWTNewDocumentPanelController() override;

    // Opens the sheet on the document window; nothing while one runs.
    void openNewDocumentPanel();
    bool isModalSessionRunning() const { return m_modalSessionRunning; }

    // Results, read after the window controller was told the sheet closed.
    bool isSaveCanceled() const { return m_saveCanceled; }
    QUrl chosenMovieFileURL() const;
    QString chosenMovieFilePath() const;
    std::shared_ptr<FWTMoviePreset> chosenMoviePreset() const;
    FWTNewDocumentSavePanel* savePanel() const { return m_savePanel; }
    // Clears the panel (the window controller does once it took the results).
    void setSavePanel(FWTNewDocumentSavePanel* panel);
    FWTMoviePresetsViews* settingsViewController() const { return m_settingsViewController.get(); }

    // True when the chosen preset passes every validation (each is run, whatever the others
    // say, so that all fields show their messages).
    bool checkChosenMoviePreset();

    // The first free name in `folder`: the base name, then "<base> 2", "<base> 3", ...
    // (taken when no file of that name with the extension "mov" exists).
    static QString defaultFileName(const QString& folder, const QString& baseName);
    // The folder the panel proposes: the preset's "Path", else the last save panel's.
    static QString proposedFolder(const FWTMoviePreset* preset);

    // Cancels the sheet and asks the application to quit.
    void terminate();

    void moviePresetsViewSelectionDidChange(const platform::Notification& notification) override;
    bool moviePresetsViewShouldChangeFromSize(QWidget* container, QSize oldSize, QSize newSize) override;

private:
    void panelDidEnd(int result);
    void rememberChosenPreset(const FWTMoviePreset& preset);

    FWTMovieDocumentWindowController* m_windowController;
    QPointer<FWTNewDocumentSavePanel> m_savePanel;
    std::unique_ptr<FWTMoviePresetsViews> m_settingsViewController;
    QUrl m_chosenUrl;
    bool m_modalSessionRunning = false;
    bool m_saveCanceled = false;
};
