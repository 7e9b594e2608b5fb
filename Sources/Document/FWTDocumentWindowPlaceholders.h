/*
 * Every class here derives from one part interface of FWTDocumentWindowParts.h and overrides its
 * calls with inline no-ops or fixed answers. The four view parts also derive from QWidget and
 * return themselves from widget(), so the window can lay them out like any other widget.
 * Controllers that inherit their base constructors need nothing more. The colour-correction,
 * tilt-shift, rotoscope and soundtrack panels declare their own constructor and supply their panel
 * widget through makeView. Slots keep the interface's signatures, so anything connected to them
 * still reaches an override.
 */
#pragma once
// The parts the document window uses until the areas that own them install their own
// (FWTDocumentWindowParts). Each keeps its part's calls and does nothing else: views are
// empty, questions get the answer of "nothing there" (no source, no session, not playing),
// menu items they own stay disabled, exports finish unsuccessfully at once.
#include "FWTDocumentWindowParts.h"

#include <QPointer>
#include <QWidget>

class FWTPlaceholderCompositorView : public QWidget, public FWTCompositorViewInterface {
    Q_OBJECT
public:
    explicit FWTPlaceholderCompositorView(QWidget* parent);
    QWidget* widget() override { return this; }
    void setupTextureObserving() override {}
    void setupKeyValueObserving() override {}
    void removeKeyValueObserving() override {}
    void setPreviewHidden(bool) override {}
    void setPreviewBlend(float) override {}
    void centerMovie() override {}
    // Answers true, so the window treats the zoom as automatic; the zoomed rectangle below is an
    // empty QRectF, which has zero width and height.
    bool isAutoZoom() const override { return true; }
    QRectF zoomedMovieViewRect() const override { return {}; }
};

class FWTPlaceholderTextureView : public QWidget, public FWTTextureViewInterface {
    Q_OBJECT
public:
    explicit FWTPlaceholderTextureView(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    // The texture pointer is neither stored nor used, so nothing passed in is kept alive or shown.
    void setTexture(FWTMovieTexture*) override {}
    void setOverrideTextureVisibility(bool) override {}
    void setShowOpaqueTexture(bool) override {}
};

class FWTPlaceholderTimelineView : public QWidget, public FWTTimelineViewInterface {
    Q_OBJECT
public:
    // The height it reports to the window.
    static constexpr int Height = 96;
    FWTPlaceholderTimelineView(FWTMovieDocumentWindowController* windowController, QWidget* parent);
    QWidget* widget() override { return this; }
    void setStopMotionMovie(FWTMovie*) override {}
    void updateView() override;
    // False reports the key as not handled by the timeline.
    bool processKeyDownEvent(QKeyEvent*) override { return false; }
    bool validateMenuItem(platform::MenuItem*) override { return false; }

private:
    // Raw pointer to the window controller; the class declares no destructor, so the default one
    // never deletes it.
    FWTMovieDocumentWindowController* m_windowController;
};

class FWTPlaceholderTrackLabelView : public QWidget, public FWTTrackLabelViewInterface, public FWTStateArchiving {
    Q_OBJECT
public:
    explicit FWTPlaceholderTrackLabelView(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    // Returns itself rather than null, so callers always get an archiver from this part, even
    // though it adds no archiving of its own.
    FWTStateArchiving* stateArchiving() override { return this; }
    void setStopMotionMovie(FWTMovie*) override {}
};

class FWTPlaceholderCaptureSourceController : public FWTCaptureSourceControllerInterface {
    Q_OBJECT
public:
    using FWTCaptureSourceControllerInterface::FWTCaptureSourceControllerInterface;
    void setWindowController(FWTMovieDocumentWindowController*) override {}
    void cleanup() override {}
    // The null source, empty device name, null menu and null preview texture are the "nothing
    // there" answers; callers have to test for null before using any of them.
    FWTCaptureSourceInterface* selectedSource() override { return nullptr; }
    QString selectedDeviceName() const override { return {}; }
    platform::Menu* deviceMenu() override { return nullptr; }
    FWTPreviewTextureInterface* previewTexture() override { return nullptr; }
    void updatePreviews() override {}
    void setAllLivePreviewsToPaused(bool) override {}
    void restoreFromUserDefaults() override {}
    // All three session factories return null, so no capture session can ever be created through
    // this part.
    FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() override { return nullptr; }
    FWTCaptureSessionInterface* createManualSession() override { return nullptr; }
    FWTCaptureSessionInterface* createPreviewSessionWithCurrentSettings() override { return nullptr; }
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void changeNoiseReductionLevel(platform::MenuItem*) override {}
    void changeDeviceOrientation(platform::MenuItem*) override {}
    void showDeviceSettings(QObject*) override {}
    void toggleLiveRecording(platform::MenuItem*) override {}
};

class FWTPlaceholderPlayHeadController : public FWTPlayHeadControllerInterface {
    Q_OBJECT
public:
    using FWTPlayHeadControllerInterface::FWTPlayHeadControllerInterface;
    ~FWTPlaceholderPlayHeadController() override;
    QWidget* view() override;
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void captureButtonPressed(QObject*) override {}
    void captureStillImage(QObject*) override {}
    void startStopMovie(QObject*) override {}
    void previousFrame(QObject*) override {}
    void nextFrame(QObject*) override {}
    void gotoBeginning(QObject*) override {}
    void gotoEnd(QObject*) override {}

private:
    // QPointer becomes null on its own when the widget it tracks is destroyed elsewhere, so the
    // stored pointer never dangles.
    QPointer<QWidget> m_view;
};

class FWTPlaceholderPreviewMovie : public FWTPreviewMovieControllerInterface {
    Q_OBJECT
public:
    using FWTPreviewMovieControllerInterface::FWTPreviewMovieControllerInterface;
    void setWindowController(FWTMovieDocumentWindowController*) override {}
    void setStopMotionMovie(FWTMovie*) override {}
    void dirtyAll() override {}
    // Every status question answers false. In particular waitUntilRenderingFinished returns at
    // once, so a save that waits for preview rendering never blocks here.
    bool isPreviewMovieRunning() const override { return false; }
    bool isRenderingPreview() const override { return false; }
    void cancelRenderingAndFireStartRenderCommandWithDelay() override {}
    void waitUntilRenderingFinished() override {}
    bool isPresentingFullScreen() const override { return false; }
public slots:
    void presentMovieOnScreen(QObject*) override {}
    void presentMovieStop(QObject*) override {}
};

// This class has no Q_OBJECT and no slots; its only member ignores the window controller it is
// handed.
class FWTPlaceholderCueVideoWindowController : public FWTCueVideoWindowControllerInterface {
public:
    void setTheWindowController(FWTMovieDocumentWindowController*) override {}
};

// Panels that get no view make an empty titled section.
class FWTPlaceholderTimelapseController : public FWTTimelapseControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderTimelapseController() = default;
    bool isTimeLapseRunning() const override { return false; }
    // Always reports a 1.0-second interval; the setter ignores its argument, so reading the value
    // back still gives 1.0.
    double timeLapseIntervalInSeconds() const override { return 1.0; }
    void setTimeLapseIntervalInSeconds(double) override {}
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void startStopTimeLapse(QObject*) override {}
    void startTimeLapse(QObject*) override {}
    void stopTimeLapse(QObject*) override {}
};

class FWTPlaceholderContinuousRecordingController : public FWTSidebarContinuousRecordingControllerInterface {
    Q_OBJECT
public:
    // Declares nothing beyond a default constructor, so every call goes to what
    // FWTSidebarContinuousRecordingControllerInterface itself provides.
    FWTPlaceholderContinuousRecordingController() = default;
};

class FWTPlaceholderColorCorrectionController : public FWTSidebarRecordingColorCorrectionControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderColorCorrectionController();

protected:
    // The caller takes ownership of the returned widget through the unique_ptr.
    std::unique_ptr<QWidget> makeView() override;
};

class FWTPlaceholderTiltShiftController : public FWTSidebarRecordingTiltShiftControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderTiltShiftController();
    // The settings refresh does nothing because this panel holds no settings to show.
    void updateUserInterfaceSettings() override {}

protected:
    std::unique_ptr<QWidget> makeView() override;
};

class FWTPlaceholderBlinkingController : public FWTBlinkingControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderBlinkingController() = default;
    // The blinking value and the marking flag are dropped; nothing here reads them back.
    void setBlinkingValue(float) override {}
    void setMarkPreviewWhenBlinking(bool) override {}
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void blinkingMenuItemSelected(platform::MenuItem*) override {}
    void doMenuBlinkingMark(platform::MenuItem*) override {}
};

class FWTPlaceholderOnionSkinsController : public FWTOnionSkinsControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderOnionSkinsController() = default;
    void setSkinCount(int) override {}
    // Reports mode 0 whatever was set, because the setter below ignores its argument.
    int onionSkinningGraphicsMode() const override { return 0; }
    void setOnionSkinningGraphicsMode(int) override {}
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void doMenuOnionSkinning(platform::MenuItem*) override {}
    void doMenuOnionSkinningGraphicsMode(platform::MenuItem*) override {}
};

class FWTPlaceholderRotoscopeController : public FWTRotoscopeControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderRotoscopeController();
    void setShowInMainWindow(bool) override {}
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void loadSyncVideoTrack(QObject*) override {}
    void removeSyncVideoTrack(QObject*) override {}

protected:
    std::unique_ptr<QWidget> makeView() override;
};

class FWTPlaceholderSoundtrackController : public FWTSoundtrackControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderSoundtrackController();
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void loadSoundTrack(QObject*) override {}
    void removeSoundTrack(QObject*) override {}

protected:
    std::unique_ptr<QWidget> makeView() override;
};

class FWTPlaceholderCompositorZoomController : public FWTCompositorZoomControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderCompositorZoomController() = default;
    // Stays at 100 whatever zoom action runs, since every zoom slot below is empty.
    int zoomIntValue() const override { return 100; }
    bool validateMenuItem(platform::MenuItem*) override { return false; }
public slots:
    void zoomIncrease(QObject*) override {}
    void zoomDecrease(QObject*) override {}
    void zoomByMenuTag(platform::MenuItem*) override {}
    void zoomFitToWindow(QObject*) override {}
};

class FWTPlaceholderCompositingController : public FWTSidebarCompositingControllerInterface {
    Q_OBJECT
public:
    FWTPlaceholderCompositingController() = default;
    // Both removals are no-ops, so no foreground or background media ever exists to clear.
    void removeForegroundMedia() override {}
    void removeBackgroundMedia() override {}
};
