#pragma once
// The transport bar of the document window: a row of button cells with the capture button,
// the play button and, for a source without a live picture, a still-preview button it inserts
// and removes itself. It forwards frame stepping to the movie, playback to the preview movie
// and captures to the capture-source controller, mirrors the capture and playback state into
// its button images (a base picture with indicator layers) and enabled states, and validates
// the transport menu items. It has no timing of its own. Main thread only.
#include "FWTPlaybackParts.h"

#include "FWTMovie.h"
#include "Observation.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <vector>

class FWTPlayHeadController : public FWTPlayHeadControllerInterface {
    Q_OBJECT
    Q_PROPERTY(bool isPlaybackRunning READ isPlaybackRunning WRITE setIsPlaybackRunning)
    Q_PROPERTY(bool isPlaybackLooping READ isPlaybackLooping WRITE setIsPlaybackLooping)
    Q_PROPERTY(bool isPlaybackSelection READ isPlaybackSelection WRITE setIsPlaybackSelection)
    Q_PROPERTY(bool playbackButtonEnabled READ playbackButtonEnabled)
    Q_CLASSINFO("dependentKeys:playbackButtonEnabled", "isTimeLapseRunning,isLiveRecordingRunning")

public:
    static constexpr int PlayStopMenuTag = 4002;
    static constexpr int PlaybackCommandMenuTag = 4012;
    static constexpr int CellWidth = 36;

    // The state the capture button's picture shows.
    struct CaptureImageState {
        bool pressed = false;
        bool timeLapseRunning = false;
        bool hasSource = false;
        bool sourcePlaysLivePreview = false;
        int noiseReductionLevel = 0;
        bool liveRecordingMode = false;
        bool timeLapseEnabled = false;
    };
    // The picture's layers from bottom to top (image names).
    static QStringList captureButtonLayers(const CaptureImageState& state);
    static QStringList playbackButtonLayers(const QString& baseName, bool looping, bool selectionOnly);
    // A picture of the layers at 1× and 2×.
    static QIcon imageWithLayers(const QStringList& layers);
    // A source plays a live preview while its live-preview state lies in 10 … 20.
    static bool doesCaptureSourcePlayingLivePreview(int livePreviewState);

    explicit FWTPlayHeadController(FWTMovieDocumentWindowController* windowController, QObject* parent = nullptr);
    ~FWTPlayHeadController() override;

    QWidget* view() override { return m_matrix; }
    QToolButton* captureButton() const { return m_captureButton; }
    QToolButton* playBackButton() const { return m_playBackButton; }
    QToolButton* previewButton() const { return m_previewButton; }

    // Connects to the window controller's movie, capture sources, time lapse and preview.
    void bindValues();
    void unbindValues();
    bool areBindingsInstalled() const { return m_bindingsInstalled; }

    bool isPlaybackRunning() const { return m_isPlaybackRunning; }
    void setIsPlaybackRunning(bool running);
    bool isPlaybackLooping() const { return m_isPlaybackLooping; }
    void setIsPlaybackLooping(bool on);
    bool isPlaybackSelection() const { return m_isPlaybackSelection; }
    void setIsPlaybackSelection(bool on);
    bool playbackButtonEnabled() const { return !m_isTimeLapseRunning && !m_isLiveRecordingRunning; }
    bool preserveUserInterfaceState() const { return m_preserveUserInterfaceState; }

    // The capture state as bound from the capture side (setters with their effects).
    void setHasCaptureSource(bool has);
    void setLivePreviewState(int state);
    void setCanCapturePreview(bool can);
    void setIsCaptureDeviceAuthorized(bool authorized);
    void setIsCaptureSessionRunning(bool running);
    void setNoiseReductionLevel(int level);
    void setIsLiveRecordingMode(bool on);
    void setIsLiveRecordingRunning(bool running);
    void setIsTimeLapseRunning(bool running);
    void setIsTimeLapseEnabled(bool enabled);

    void updateCaptureButtonState();
    void updateImages();
    void insertCaptureButtonForStillCam();
    void removeCaptureButtonForStillCam();

    bool validateMenuItem(platform::MenuItem* item) override;
    bool isShowingStopProgress() const { return m_isShowingStopProgress; }
    bool isShowingCancelProgress() const { return m_isShowingCancelProgress; }
    void showCancelingDialog();
    void hideCancelingDialog();
    // Cancels the capture-source controller's running session (tests replace it).
    void setSessionCanceller(std::function<void()> cancel) { m_cancelSession = std::move(cancel); }
    // Modifier state of the current event (tests set one).
    void setModifiersFunction(std::function<Qt::KeyboardModifiers()> modifiers) { m_modifiers = std::move(modifiers); }

public slots:
    void captureButtonPressed(QObject* sender) override;
    void captureStillImage(QObject* sender) override;
    void startStopMovie(QObject* sender) override;
    void previousFrame(QObject* sender) override;
    void nextFrame(QObject* sender) override;
    void gotoBeginning(QObject* sender) override;
    void gotoEnd(QObject* sender) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FWTMovie* movie() const;
    void invokeOnCaptureSourceController(const char* method, QObject* sender);
    QToolButton* makeCell(const QString& objectName);
    void layoutMatrix();

    QPointer<FWTMovieDocumentWindowController> m_windowController;
    QPointer<QWidget> m_matrix;
    QPointer<QToolButton> m_captureButton;
    QPointer<QToolButton> m_playBackButton;
    QPointer<QToolButton> m_previewButton;
    std::vector<platform::Observation> m_observations;
    QPointer<FWTMovie> m_boundMovie;
    std::function<Qt::KeyboardModifiers()> m_modifiers;

    bool m_hasCaptureSource = false;
    int m_livePreviewState = 0;
    bool m_canCapturePreview = false;
    bool m_isCaptureDeviceAuthorized = false;
    bool m_isCaptureSessionRunning = false;
    int m_noiseReductionLevel = 0;
    bool m_isLiveRecordingMode = false;
    bool m_isLiveRecordingRunning = false;
    bool m_isTimeLapseRunning = false;
    bool m_isTimeLapseEnabled = false;
    bool m_isPlaybackRunning = false;
    bool m_isPlaybackLooping = false;
    bool m_isPlaybackSelection = false;
    bool m_bindingsInstalled = false;
    bool m_preserveUserInterfaceState = false;
    bool m_isShowingStopProgress = false;
    bool m_isShowingCancelProgress = false;
    std::function<void()> m_cancelSession;
};
