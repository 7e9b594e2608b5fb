#pragma once
// The window of one project. The document makes exactly one; it builds the window and its
// interface objects (FWTDocumentWindowBuilder), makes the window's capture-source
// controller, holds the panels the sidebar hands over, connects all of them to the
// document's movie once the movie has its file (setupDocument) and disconnects them when the
// window closes. Panels, sources and views find each other and the movie through its
// accessors. It is also the movie's window delegate: progress, questions, alerts.
//
//   made → window loaded (sidebar and panels exist, observations installed) → connected
//   (setupDocument: after reading, or after the new-document sheet made the file) → state
//   restored (opened projects) → closing (windowWillClose disconnects) → destroyed.
//
// Main thread only.
#include "FWTDocumentWindowParts.h"
#include "FWTFrameExchangeDialogs.h"
#include "FWTMarkerPanel.h"
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTMovieWindowDelegate.h"

#include "ActionChain.h"
#include "Document.h"
#include "Error.h"
#include "Observation.h"
#include "WindowController.h"

#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "DXPulsatingProgressIndicatorControl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSplitter>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class DXDisclosureContainerView;
class FWTCaptureFrameCountPanel;
class FWTDocSettingsController;
class FWTDocumentWindow;
class FWTMarkerController;
class FWTMovie;
class FWTMovieDocument;
class FWTNewDocumentPanelController;
class FWTSidebarController;
class FWTSidebarPanelController;
class FWTSidebarRecordingSourceController;
class FWTStatusLineController;
class FWTSoundOffsetSheet;
class FWTTimeDisplayPanel;
class QFileDialog;
class QKeyEvent;

// The inputs of the window-fits-the-movie computation (top-left screen coordinates, points).
struct FWTWindowFitInput {
    QRect windowFrame;          // W
    QSize minimumSize;          // m
    QRect visibleScreenFrame;   // V
    QSize compositorScrollSize; // S (the compositor's scroll view)
    bool autoZoom = true;
    QSizeF movieViewSize;       // the movie's size in pixels (automatic zoom)
    QSizeF zoomedMovieViewSize; // the compositor's zoomed movie size (otherwise)
    qreal devicePixelRatio = 1.0;
};

class FWTMovieDocumentWindowController : public platform::WindowController,
                                         public FWTMovieWindowDelegate,
                                         public FWTFrameExchangeDialogs,
                                         public platform::MenuItemValidator {
    Q_OBJECT
    Q_PROPERTY(bool isPreviewMovieRunning READ isPreviewMovieRunning)
    Q_PROPERTY(bool hasSoundTrack READ hasSoundTrack WRITE setHasSoundTrack)
    Q_PROPERTY(bool hasCueVideoTrack READ hasCueVideoTrack WRITE setHasCueVideoTrack)

public:
    // The key of the window frame in the document state and the user defaults.
    inline static const QString WindowFrameAutosaveName = QStringLiteral("FWTMovieDocumentWindow");
    inline static const QString WindowFrameKey = QStringLiteral("NSWindow Frame FWTMovieDocumentWindow");
    // The window's smallest size.
    static constexpr int MinimumWidth = 800;
    static constexpr int MinimumHeight = 560;

    explicit FWTMovieDocumentWindowController(QObject* parent = nullptr);
    ~FWTMovieDocumentWindowController() override;

    FWTMovieDocument* movieDocument() const;
    // The document's movie.
    FWTMovie* theStopMotionMovie() const;

    // --- life cycle ---
    // Opens the new-document sheet while the movie has no project movie yet.
    void openNewMovieSheet();
    // The new-document sheet ended: creates the project file, or closes the window.
    void newMovieSheetDidClose();
    // Connects the movie to the window's parts.
    void setupDocument();
    void setupCaptureSource() override;
    bool askUserIfOpenNewerFWTDocument(const QString& productName) override;
    // The project file was renamed or moved from outside; `movedBack` tells whether it was put
    // back (a warning), else `error` says why not (critical).
    void showFileMovedWarning(bool movedBack, const platform::Error& error);
    void bindValues();
    void unbindValues();
    bool areValuesBound() const { return m_kvoInstalled; }
    void registerForNotifications();
    void unregisterForNotifications();
    void updateSourcePopupButton();
    // Sent by the preview movie when playback starts and stops.
    void movieStarted();
    void movieStopped();
    // The window's image importer, made on first use; errors suppressed during a time lapse.
    FWTImportControllerInterface* importController();
    bool isClosing() const { return m_isClosing; }
    void closeAll();
    // Takes the parts off the movie (before another movie replaces it, as revert does).
    void disconnectDocument();
    // The capture command: to the transport bar, which passes it on unless the movie plays.
    Q_INVOKABLE void captureButtonPressed(QObject* sender);

    // --- the window's commands, each forwarded to the feature's owner, and their validation
    // by menu-item tag (FWTMovieDocumentWindowControllerActions.cpp) ---
    Q_INVOKABLE void showDocumentSettings(QObject* sender);
    Q_INVOKABLE void exportTheMovie(QObject* sender);
    Q_INVOKABLE void exportFramesToImages(QObject* sender);
    Q_INVOKABLE void exportFramesToMovie(QObject* sender);
    Q_INVOKABLE void sendToFinalCutPro(QObject* sender);
    Q_INVOKABLE void sendToIMovie(QObject* sender);
    Q_INVOKABLE void loadSyncVideoTrack(QObject* sender);
    Q_INVOKABLE void replaceRotoscopeTrack(QObject* sender);
    Q_INVOKABLE void removeSyncVideoTrack(QObject* sender);
    Q_INVOKABLE void removeRotoscopeTrack(QObject* sender);
    Q_INVOKABLE void loadSoundTrack(QObject* sender);
    Q_INVOKABLE void replaceSoundtrack(QObject* sender);
    Q_INVOKABLE void removeSoundTrack(QObject* sender);
    Q_INVOKABLE void removeSoundtrack(QObject* sender);
    Q_INVOKABLE void cut(QObject* sender);
    Q_INVOKABLE void copy(QObject* sender);
    Q_INVOKABLE void paste(QObject* sender);
    Q_INVOKABLE void replace(QObject* sender);
    // The Delete command ("delete" cannot name a method).
    Q_INVOKABLE void deleteSelection(QObject* sender);
    Q_INVOKABLE void reverseSelection(QObject* sender);
    Q_INVOKABLE void selectAll(QObject* sender);
    Q_INVOKABLE void deselect(QObject* sender);
    Q_INVOKABLE void captureStillImage(QObject* sender);
    Q_INVOKABLE void startStopMovie(QObject* sender);
    Q_INVOKABLE void previousFrame(QObject* sender);
    Q_INVOKABLE void nextFrame(QObject* sender);
    Q_INVOKABLE void gotoBeginning(QObject* sender);
    Q_INVOKABLE void gotoEnd(QObject* sender);
    Q_INVOKABLE void startStopTimeLapse(QObject* sender);
    Q_INVOKABLE void playBackLoopModeChanged(QObject* sender);
    Q_INVOKABLE void playBackSelectionOnlyChanged(QObject* sender);
    Q_INVOKABLE void presentMovieOnScreen(QObject* sender);
    Q_INVOKABLE void presentMovieStop(QObject* sender);
    Q_INVOKABLE void changeNoiseReductionLevel(QObject* sender);
    Q_INVOKABLE void changeDeviceOrientation(QObject* sender);
    Q_INVOKABLE void showDeviceSettings(QObject* sender);
    Q_INVOKABLE void toggleLiveRecording(QObject* sender);
    Q_INVOKABLE void addMarker(QObject* sender);
    Q_INVOKABLE void editMarker(QObject* sender);
    Q_INVOKABLE void removeMarker(QObject* sender);
    Q_INVOKABLE void doMenuPreviewOverlay(QObject* sender);
    Q_INVOKABLE void doMenuBlinking(QObject* sender);
    Q_INVOKABLE void doMenuBlinkingMark(QObject* sender);
    Q_INVOKABLE void doMenuOnionSkinning(QObject* sender);
    Q_INVOKABLE void doMenuOnionSkinningGraphicsMode(QObject* sender);
    Q_INVOKABLE void zoomIncrease(QObject* sender);
    Q_INVOKABLE void zoomDecrease(QObject* sender);
    Q_INVOKABLE void zoomByMenuTag(QObject* sender);
    Q_INVOKABLE void zoomFitToWindow(QObject* sender);
    Q_INVOKABLE void switchSidebarPanel(QObject* sender);
    Q_INVOKABLE void removeForegroundTrack(QObject* sender);
    Q_INVOKABLE void removeBackgroundTrack(QObject* sender);
    Q_INVOKABLE void dummyAction(QObject*) {}
    // The window's small dialogs (FWTMovieDocumentWindowControllerDialogs.cpp).
    Q_INVOKABLE void openFrameWithGraphicsApp(QObject* sender);
    Q_INVOKABLE void toggleTimeHUD(QObject* sender);
    Q_INVOKABLE void updateTimeHUDTitle(QObject* sender);
    FWTTimeDisplayPanel* timeHUD() const;
    QString timeHUDTitle() const { return m_timeHUDTitle; }
    Q_INVOKABLE void showCaptureFrameCountPanel(QObject* sender);
    Q_INVOKABLE void captureFrameCountOKPressed(QObject* sender);
    Q_INVOKABLE void captureFrameCountCancelPressed(QObject* sender);
    FWTCaptureFrameCountPanel* captureFrameCountPanel() const;
    Q_INVOKABLE void moveSoundtrack(QObject* sender);
    Q_INVOKABLE void closeMoveSoundTrackDialog(QObject* sender);
    Q_INVOKABLE void cancelMoveSoundTrackDialog(QObject* sender);
    FWTSoundOffsetSheet* moveSoundTrackDialog() const;
    Q_INVOKABLE void importImagesFromDisk(QObject* sender);
    // The open panel of importImagesFromDisk: while it shows, and the last one shown after.
    QFileDialog* imageImportPanel() const;
    bool validateMenuItem(platform::MenuItem* item) override;

    // --- the capture track's questions while it writes frames out (FWTMovieDocumentWindowControllerExchange.cpp) ---
    // Alerts are sheets on the window: the call waits for the answer while the window is
    // blocked and the rest of the application runs. With an alert responder installed (tests,
    // scripted runs) the responder answers at once.
    int runExchangeAlert(const QString& title, const QString& text, const QStringList& buttons,
                         bool informational) override;
    QString chooseFolder(const QString& title, const QString& prompt) override;
    QString documentDisplayName() const override;
    // Chooses one folder over `window` (title, confirm button); the folder, or empty when
    // cancelled. The default shows makeFolderPanel() as a sheet and waits for it; tests
    // install one that answers at once (an empty function restores the default).
    using FolderChooser = std::function<QString(QWidget* window, const QString& title, const QString& prompt)>;
    static void setFolderChooser(FolderChooser chooser);
    // The folder panel of the default chooser: folders only, new folders allowed.
    static QFileDialog* makeFolderPanel(QWidget* window, const QString& title, const QString& prompt);

    // --- layout ---
    void hideCueVideoTextureView();
    void showCueVideoTextureView();
    bool isCueVideoTextureViewOpen() const;
    void updateCueVideoTextureView() override;
    // The timeline's new height: the upper area gives or takes the difference.
    void adjustWindowContentsToNewTimelineHeight(float height);
    float storedTimelineHeight() const { return m_storedTimelineHeight; }
    QRect windowFrameToFitMovie();
    static QRect windowFrameToFitMovie(const FWTWindowFitInput& input);
    void resizeWindowToFitMovie();
    QString windowTitleForDocumentDisplayName(const QString& displayName) const override;
    void setCompositorIsZoomed(bool zoomed);

    // --- document state ---
    void saveToDocumentState();
    void restoreFromDocumentState();
    // The window frame as stored ("{{x, y}, {w, h}}", origin at the bottom left of the
    // primary screen) and back; an empty rectangle for text that is not one.
    static QString stringFromWindowFrame(const QRect& frame);
    static QRect windowFrameFromString(const QString& text);

    // --- speech status ---
    // The status of spoken commands, sent along the responder chain as an action.
    Q_INVOKABLE void updateSpeechRecognitionStatus(const QString& status);
    void removeSpeechStatus();
    // The pending clearing of the status: its delay in milliseconds, or -1 when none is due.
    int speechStatusTimerInterval() const {
        return m_removeSpeechStatusTimer.isActive() ? m_removeSpeechStatusTimer.interval() : -1;
    }

    // --- keys ---
    bool processKeyDownEvent(QKeyEvent* event);

    // --- capture ---
    void captureMultipleFrames(unsigned count);
    void captureAndInsertMultipleFrames(unsigned count);
    void capturePreview();
    void captureContinuous();
    bool isTimeLapseRunning() const;

    // --- progress (the movie's window delegate) ---
    void beginGroupedProgressMode(const QString& title) override;
    void setProgress(double percent, int message, int operation) override;
    void endGroupedProgressMode() override;
    bool groupedProgressMode() const { return m_groupedProgressMode; }
    QString theGroupedProgressTitle() const { return m_groupedProgressTitle; }
    QString initialNotificationTitle() const { return m_initialNotificationTitle; }
    // The running progress's Cancel button runs `handler`; the bar turns indeterminate.
    void setProgressCancelHandler(std::function<void()> handler);
    void setProgressIndeterminate();
    void showAlert(const QString& title, const QString& text, const QString& button) override;
    void saveDocument() override;

    // --- accessors ---
    FWTCompositorViewInterface* compositor() const { return m_compositor; }
    FWTTextureViewInterface* cueVideoTextureView() const { return m_cueVideoTextureView; }
    FWTTimelineViewInterface* timelineView() const { return m_timelineView; }
    FWTTrackLabelViewInterface* trackLabelView() const { return m_trackLabelView; }
    FWTCaptureSourceControllerInterface* captureSourceController() const { return m_captureSourceController.get(); }
    FWTPlayHeadControllerInterface* playHeadController() const { return m_playHeadController.get(); }
    FWTPreviewMovieControllerInterface* previewController() const { return m_previewController.get(); }
    FWTCueVideoWindowControllerInterface* cueVideoWindowController() const { return m_cueVideoWindowController.get(); }
    FWTStatusLineController* statusLineController() const { return m_statusLineController.get(); }
    FWTDocSettingsController* documentSettingsController() const { return m_documentSettingsController.get(); }
    FWTNewDocumentPanelController* newDocumentPanelController() const { return m_newDocumentPanelController.get(); }
    FWTMarkerController* markerController() const { return m_markerController.get(); }
    // The marker sheet the marker controller opens over this window (made with the controller).
    FWTMarkerPanel* markerPanel() const { return m_markerPanel; }
    FWTSidebarController* sidebarController() const { return m_sidebarController.get(); }

    // Handed over by the sidebar and its tabs; the window controller owns them.
    FWTSidebarPanelController* sidebarRecordingController() const { return m_sidebarRecordingController.get(); }
    void setSidebarRecordingController(std::unique_ptr<FWTSidebarPanelController> controller);
    FWTSidebarPanelController* sidebarOptionsController() const { return m_sidebarOptionsController.get(); }
    void setSidebarOptionsController(std::unique_ptr<FWTSidebarPanelController> controller);
    FWTSidebarCompositingControllerInterface* sidebarCompositingController() const {
        return m_sidebarCompositingController.get();
    }
    void setSidebarCompositingController(std::unique_ptr<FWTSidebarCompositingControllerInterface> controller);
    FWTSidebarRecordingSourceController* sidebarRecordingSourceController() const {
        return m_sidebarRecordingSourceController.get();
    }
    void setSidebarRecordingSourceController(std::unique_ptr<FWTSidebarRecordingSourceController> controller);
    FWTSidebarRecordingColorCorrectionControllerInterface* sidebarRecordingColorCorrectionController() const {
        return m_colorCorrectionController.get();
    }
    void setSidebarRecordingColorCorrectionController(
        std::unique_ptr<FWTSidebarRecordingColorCorrectionControllerInterface> controller);
    FWTSidebarContinuousRecordingControllerInterface* sidebarRecordingContinuousRecordingController() const {
        return m_continuousRecordingController.get();
    }
    void setSidebarRecordingContinuousRecordingController(
        std::unique_ptr<FWTSidebarContinuousRecordingControllerInterface> controller);
    FWTSidebarRecordingTiltShiftControllerInterface* sideBarRecordingTiltShiftController() const {
        return m_tiltShiftController.get();
    }
    void
    setSideBarRecordingTiltShiftController(std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface> controller);
    FWTTimelapseControllerInterface* timelapseController() const { return m_timelapseController.get(); }
    void setTimelapseController(std::unique_ptr<FWTTimelapseControllerInterface> controller);
    FWTBlinkingControllerInterface* blinkingController() const { return m_blinkingController.get(); }
    void setBlinkingController(std::unique_ptr<FWTBlinkingControllerInterface> controller);
    FWTOnionSkinsControllerInterface* onionSkinsController() const { return m_onionSkinsController.get(); }
    void setOnionSkinsController(std::unique_ptr<FWTOnionSkinsControllerInterface> controller);
    FWTRotoscopeControllerInterface* rotoscopeController() const { return m_rotoscopeController.get(); }
    void setRotoscopeController(std::unique_ptr<FWTRotoscopeControllerInterface> controller);
    FWTSoundtrackControllerInterface* soundtrackController() const { return m_soundtrackController.get(); }
    void setSoundtrackController(std::unique_ptr<FWTSoundtrackControllerInterface> controller);
    FWTCompositorZoomControllerInterface* compositorZoomController() const { return m_compositorZoomController.get(); }
    void setCompositorZoomController(std::unique_ptr<FWTCompositorZoomControllerInterface> controller);
    FWTStillCameraImportWindowControllerInterface* stillCameraImportWindowController() const {
        return m_stillCameraImportWindowController.get();
    }
    void
    setStillCameraImportWindowController(std::unique_ptr<FWTStillCameraImportWindowControllerInterface> controller);

    bool isPreviewMovieRunning() const { return m_isPreviewMovieRunning; }
    bool hasSoundTrack() const;
    void setHasSoundTrack(bool) {}
    bool hasCueVideoTrack() const;
    void setHasCueVideoTrack(bool) {}

    // The window and the views the builder made (for the sidebar, the layout and tests).
    FWTDocumentWindow* documentWindow();
    QWidget* upperView() const { return m_upperView; }
    QWidget* middleView() const { return m_middleView; }
    QScrollArea* timelineScrollView() const { return m_timelineScrollView; }
    QScrollArea* compositorScrollView() const { return m_compositorScrollView; }
    QSplitter* cueVideoSplitView() const { return m_cueVideoSplitView; }
    QSplitter* mainSplitView() const { return m_mainSplitView; }
    QLabel* statusLineLabel() const { return m_statusLineLabel; }
    QLabel* displayTimeLabel() const { return m_displayTimeLabel; }
    QLabel* speechRecognitionStatus() const { return m_speechRecognitionStatus; }
    QWidget* speechRecognitionIndicator() const { return m_speechRecognitionIndicator; }
    DXPulsatingProgressIndicatorControl* speechListeningStatus() const { return m_speechListeningStatus; }
    QAbstractButton* sourcePopupButton() const { return m_sourcePopupButton; }

protected:
    std::unique_ptr<QWidget> makeWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    void windowDidBecomeMain() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FWTDocumentWindowBuilder;

    void setIsPreviewMovieRunning(bool running);
    void cueVideoSplitViewDidResize();
    void setRemoveSpeechStatusTimer(bool listening, int milliseconds);
    void scheduleResizeWindowToFitMovie();
    QString progressTitle(int operation, bool working) const;

    // Views and objects of the window's interface (made by the builder).
    QPointer<QSplitter> m_mainSplitView;
    QPointer<QWidget> m_upperView;
    QPointer<QWidget> m_middleView;
    QPointer<DXGradientView> m_middleGradientView;
    QPointer<QSplitter> m_cueVideoSplitView;
    QPointer<QWidget> m_videoPreviewView;
    QPointer<QScrollArea> m_compositorScrollView;
    QPointer<QScrollArea> m_timelineScrollView;
    QPointer<QWidget> m_timelineArea;
    QPointer<QLabel> m_statusLineLabel;
    QPointer<QLabel> m_displayTimeLabel;
    QPointer<DXEmbossedTextField> m_overlaySliderLabel;
    QPointer<QWidget> m_speechRecognitionIndicator;
    QPointer<QLabel> m_speechRecognitionStatus;
    QPointer<DXPulsatingProgressIndicatorControl> m_speechListeningStatus;
    QPointer<QAbstractButton> m_sourcePopupButton;
    QPointer<FWTCaptureFrameCountPanel> m_captureFrameCountPanel;
    QPointer<FWTTimeDisplayPanel> m_timeHUD;
    QString m_timeHUDTitle;
    QPointer<FWTSoundOffsetSheet> m_moveSoundTrackDialog;
    QString m_currentSoundOffsetString;
    QPointer<QFileDialog> m_imageImportPanel;
    QPointer<QWidget> m_optionsSplitSubviewContent;
    FWTCompositorViewInterface* m_compositor = nullptr;
    FWTTextureViewInterface* m_cueVideoTextureView = nullptr;
    FWTTimelineViewInterface* m_timelineView = nullptr;
    FWTTrackLabelViewInterface* m_trackLabelView = nullptr;

    std::unique_ptr<FWTCaptureSourceControllerInterface> m_captureSourceController;
    std::unique_ptr<FWTImportControllerInterface> m_importController;
    std::unique_ptr<FWTPlayHeadControllerInterface> m_playHeadController;
    std::unique_ptr<FWTPreviewMovieControllerInterface> m_previewController;
    std::unique_ptr<FWTCueVideoWindowControllerInterface> m_cueVideoWindowController;
    std::unique_ptr<FWTStatusLineController> m_statusLineController;
    std::unique_ptr<FWTDocSettingsController> m_documentSettingsController;
    std::unique_ptr<FWTNewDocumentPanelController> m_newDocumentPanelController;
    std::unique_ptr<FWTMarkerController> m_markerController;
    QPointer<FWTMarkerPanel> m_markerPanel;
    // Makes the marker controller of `movie` with its sheet over `window` (this one's if null).
    void makeMarkerController(FWTMovie* movie, QWidget* window = nullptr);
    std::unique_ptr<FWTStillCameraImportWindowControllerInterface> m_stillCameraImportWindowController;

    std::unique_ptr<FWTSidebarController> m_sidebarController;
    std::unique_ptr<FWTSidebarPanelController> m_sidebarRecordingController;
    std::unique_ptr<FWTSidebarPanelController> m_sidebarOptionsController;
    std::unique_ptr<FWTSidebarCompositingControllerInterface> m_sidebarCompositingController;
    std::unique_ptr<FWTSidebarRecordingSourceController> m_sidebarRecordingSourceController;
    std::unique_ptr<FWTSidebarRecordingColorCorrectionControllerInterface> m_colorCorrectionController;
    std::unique_ptr<FWTSidebarContinuousRecordingControllerInterface> m_continuousRecordingController;
    std::unique_ptr<FWTSidebarRecordingTiltShiftControllerInterface> m_tiltShiftController;
    std::unique_ptr<FWTTimelapseControllerInterface> m_timelapseController;
    std::unique_ptr<FWTBlinkingControllerInterface> m_blinkingController;
    std::unique_ptr<FWTOnionSkinsControllerInterface> m_onionSkinsController;
    std::unique_ptr<FWTRotoscopeControllerInterface> m_rotoscopeController;
    std::unique_ptr<FWTSoundtrackControllerInterface> m_soundtrackController;
    std::unique_ptr<FWTCompositorZoomControllerInterface> m_compositorZoomController;

    platform::Observation m_speechDefaultObservation;
    platform::Observation m_timeUnitObservation;
    platform::Observation m_previewRunningObservation;
    QTimer m_removeSpeechStatusTimer;
    float m_storedTimelineHeight = 0;
    bool m_firstRun = false;
    bool m_groupedProgressMode = false;
    QString m_groupedProgressTitle;
    QString m_initialNotificationTitle;
    bool m_isClosing = false;
    bool m_kvoInstalled = false;
    bool m_notificationsRegistered = false;
    bool m_isPreviewMovieRunning = false;
};
