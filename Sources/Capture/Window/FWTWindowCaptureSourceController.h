#pragma once
// The capture-source controller of a document window, as the window sees it: the window's
// calls (sources, device menu, live preview, sessions, state, menu items and actions) go to
// one FWTCaptureSourceController, which in turn learns of the window (movie, free space,
// preview playback, time lapse) through this object. Its notifications reach the window
// with this object as their sender.
#include "FWTCaptureParts.h"
#include "FWTCaptureSourceHost.h"

#include <QPointer>

#include <map>
#include <memory>

class FWTCaptureSource;
class FWTCaptureSourceController;
class FWTCaptureSourceRegistry;
class FWTMovieDocumentWindowController;
class FWTWindowCaptureSession;
class FWTWindowCaptureSource;

class FWTWindowCaptureSourceController : public FWTCaptureSourceControllerInterface, public FWTCaptureSourceHost {
    Q_OBJECT
public:
    explicit FWTWindowCaptureSourceController(FWTMovieDocumentWindowController* windowController,
                                              FWTCaptureSourceRegistry* registry = nullptr);
    ~FWTWindowCaptureSourceController() override;

    // Makes the document window use this controller and the time-lapse panel, has sources
    // feed the compositor's live-preview texture, and registers the panel's transformer.
    static void install();

    FWTCaptureSourceController& controller() const { return *m_controller; }

    // --- the window's interface ---
    void setWindowController(FWTMovieDocumentWindowController* windowController) override;
    void cleanup() override;
    FWTCaptureSourceInterface* selectedSource() override;
    QString selectedDeviceName() const override;
    platform::Menu* deviceMenu() override;
    FWTPreviewTextureInterface* previewTexture() override;
    void updatePreviews() override;
    void setAllLivePreviewsToPaused(bool paused) override;
    void restoreFromUserDefaults() override;
    FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() override;
    FWTCaptureSessionInterface* createManualSession() override;
    FWTCaptureSessionInterface* createPreviewSessionWithCurrentSettings() override;
    bool validateMenuItem(platform::MenuItem* item) override;
    // The selection and the sources' own keys, at the top level of the state.
    KeyTable documentStateKeysDict() const override;
    void saveToDict(QVariantMap& target) const override;
    void restoreFromDict(const QVariantMap& source) override;

    // --- what the controller asks of the window ---
    FWTMovie* theStopMotionMovie() const override;
    QWidget* window() const override;
    qint64 freeDiskSpace() const override;
    QString documentFolder() const override;
    bool isPreviewMovieRunning() const override;
    FWTTimelapseController* timelapseController() const override;

public slots:
    void changeNoiseReductionLevel(platform::MenuItem* item) override;
    void changeDeviceOrientation(platform::MenuItem* item) override;
    void showDeviceSettings(QObject* sender) override;
    void toggleLiveRecording(platform::MenuItem* item) override;
    // The transport bar's commands.
    void captureButtonPressed(QObject* sender);
    void capturePreviewButtonPressed(QObject* sender);

private:
    FWTCaptureSessionInterface* keep(std::shared_ptr<class FWTCaptureSession> session);

    QPointer<FWTMovieDocumentWindowController> m_windowController;
    std::unique_ptr<FWTCaptureSourceController> m_controller;
    std::map<FWTCaptureSource*, std::unique_ptr<FWTWindowCaptureSource>> m_sourceViews;
    std::unique_ptr<FWTWindowCaptureSession> m_lastSession;
};
