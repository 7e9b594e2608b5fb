#pragma once
// The base of every capture source: the one interface through which a document window's
// capture-source controller lists devices, selects one, shows a live preview, captures a
// frame, records continuously and asks for time-lapse limits; and what every source shares:
// per-device settings in the user defaults, the pixel-aspect-ratio setting, the device
// orientation, the preview texture, feedback sound names, the settings and options panels.
//
// Threads: everything runs on the main thread except the live-preview hooks
// (startLivePreviewFromPause / stopLivePreviewForPause), which run on the source's serial
// live-preview queue, and what subclasses do on their frame threads under the source lock.
// Notifications posted off the main thread reach their observers on the main thread.
#include "Error.h"
#include "FWTCaptureClock.h"
#include "FWTPASPSetting.h"
#include "Image.h"
#include "Object.h"

#include <QIcon>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class DispatchQueue;
}
class FWTCapturePreviewTexture;
class FWTCaptureSourceDelegate;
class FWTMovie;
class QWidget;

// Notification names; each is posted with the source as object.
inline const QString FWTCaptureSourceDevicesWillChangeNotification =
    QStringLiteral("FWTCaptureSourceDevicesWillChange");
inline const QString FWTCaptureSourceDevicesDidChangeNotification = QStringLiteral("FWTCaptureSourceDevicesDidChange");
inline const QString FWTCaptureSourceDeviceAccessDeniedNotification =
    QStringLiteral("FWTCaptureSourceDeviceAccessDeniedNotification");
inline const QString FWTCaptureSourceDevicePASPWillChangeNotification =
    QStringLiteral("FWTCaptureSourceDevicePASPWillChange");
inline const QString FWTCaptureSourceDevicePASPDidChangeNotification =
    QStringLiteral("FWTCaptureSourceDevicePASPDidChange");
inline const QString FWTCaptureSourceSelectedDeviceWillChangeNotification =
    QStringLiteral("FWTCaptureSourceSelectedDeviceWillChange");
inline const QString FWTCaptureSourceSelectedDeviceDidChangeNotification =
    QStringLiteral("FWTCaptureSourceSelectedDeviceDidChange");
inline const QString FWTCaptureSourceStillPreviewWillChangeNotification =
    QStringLiteral("FWTCaptureSourceStillPreviewWillChange");
inline const QString FWTCaptureSourceStillPreviewDidChangeNotification =
    QStringLiteral("FWTCaptureSourceStillPreviewDidChange");
inline const QString FWTCaptureSourceDevicePixelResolutionDidChangeNotification =
    QStringLiteral("FWTCaptureSourceDevicePixelResolutionDidChange");
// The selected device's own state changed (a still camera's name, readiness, settings).
inline const QString FWTSelectedDeviceDidUpdateNotification = QStringLiteral("FWTSelectedDeviceDidUpdate");

// Per-device settings: one dictionary per device under "DeviceDict" + the device name.
inline const QString FWTDeviceDictKeyPrefix = QStringLiteral("DeviceDict");
inline const QString FWTDeviceOrientationKey = QStringLiteral("Orientation");
inline const QString FWTDevicePASPSettingIDKey = QStringLiteral("PixelAspectRatioSettingID");
inline const QString FWTDevicePASPSettingNameKey = QStringLiteral("PixelAspectRatioSetting");
// Document-state keys of a source.
inline const QString FWTCaptureSourceDeviceOrientationStateKey = QStringLiteral("Capture Source Device Orientation");
inline const QString FWTCaptureSourceNoiseReductionLevelStateKey =
    QStringLiteral("Capture Source Device Noisereduction Level");

// Live-preview states.
enum FWTLivePreviewState : int {
    FWTLivePreviewStateUnset = 0,
    FWTLivePreviewStateError = -1,
    FWTLivePreviewStateOn = 10,
    FWTLivePreviewStateEnabling = 11,
    FWTLivePreviewStateResuming = 12,
    FWTLivePreviewStatePaused = 20,
    FWTLivePreviewStatePausing = 21,
    FWTLivePreviewStateOff = 30,
    FWTLivePreviewStateDisabling = 31,
};

// What a finished capture leaves in the source.
enum FWTCaptureDataType : int {
    FWTCaptureDataTypeNone = 0,
    FWTCaptureDataTypeImage = 1,      // capturedFrame()
    FWTCaptureDataTypeImageFiles = 2, // imageFiles()
};

// A source's settings window and options panel, made by the parts of the program that
// build them (installed with setPanelFactories); a source has a settings panel only when a
// factory for it is installed.
class FWTCaptureSourcePanel {
public:
    virtual ~FWTCaptureSourcePanel();
    virtual void open(QObject* sender) = 0;
    virtual void close(QObject* sender) = 0;
    virtual bool isVisible() const = 0;
    virtual QWidget* view() { return nullptr; }
    // Options panels show badges where the device and the movie disagree.
    virtual void evaluateCaptureSourceWarnings() {}
    virtual void cleanup() {}
};

class FWTCaptureSource : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool isCapturing READ isCapturing)
    Q_PROPERTY(bool isCapturingPreview READ isCapturingPreview)
    Q_PROPERTY(bool isLiveRecording READ isLiveRecording)
    Q_PROPERTY(bool isCaptureDeviceAuthorized READ isCaptureDeviceAuthorized WRITE setIsCaptureDeviceAuthorized)
    Q_PROPERTY(bool canCapturePreview READ canCapturePreview WRITE setCanCapturePreview)
    Q_PROPERTY(bool canCapture READ canCapture)
    Q_PROPERTY(bool canTimeLapseCapture READ canTimeLapseCapture)
    Q_PROPERTY(bool canLiveRecording READ canLiveRecording)
    Q_PROPERTY(int livePreviewState READ livePreviewState WRITE setLivePreviewState)
    Q_PROPERTY(bool isLivePreviewEnabled READ isLivePreviewEnabled)
    Q_PROPERTY(int deviceOrientation READ deviceOrientation WRITE setDeviceOrientation)
    Q_PROPERTY(double devicePixelAspectRatio READ devicePixelAspectRatio WRITE setDevicePixelAspectRatio)
    Q_PROPERTY(QString pixelResolutionString READ pixelResolutionString)
    Q_PROPERTY(double averageCaptureTime READ averageCaptureTime)
    Q_PROPERTY(double averagePreviewTime READ averagePreviewTime)
    Q_PROPERTY(QString selectedDeviceName READ selectedDeviceName)
    Q_CLASSINFO("dependentKeys:isLivePreviewEnabled", "livePreviewState")
    Q_CLASSINFO("dependentKeys:canCapture", "livePreviewState")

public:
    explicit FWTCaptureSource(QObject* parent = nullptr);
    ~FWTCaptureSource() override;

    // --- identity and lifecycle ---
    virtual int sortOrder() const { return 1000; }
    // The class name, the persistent identifier of a source.
    virtual QString name() const;
    virtual QIcon icon() const { return {}; }
    // Before the window closes, with the source lock held by the controller. Subclasses
    // that own threads stop them in prepareCleanup(), which the controller calls first,
    // without the lock (a frame thread takes the same lock for every frame).
    virtual void prepareCleanup() {}
    virtual void cleanup();
    virtual void restoreFromUserDefaults() {}
    virtual void saveToUserDefaults() {}
    virtual void restoreFromDocumentStateDict(const QVariantMap& dict);
    virtual void saveToDocumentStateDict(QVariantMap& dict) const;

    // --- devices ---
    virtual int captureDataType() const { return FWTCaptureDataTypeNone; }
    virtual bool hasDevices() const { return false; }
    virtual bool isDeviceWithNameReady(const QString&) const { return true; }
    virtual bool isDeviceWithNameBusy(const QString&) const { return false; }
    virtual QStringList deviceNames() const { return {}; }
    // Never null: the empty string without a device.
    virtual QString selectedDeviceName() const { return QString(""); }
    virtual QString selectedDeviceModel() const { return name(); }
    virtual void selectDeviceWithName(const QString&) {}
    virtual void deselectDeviceName(const QString&) {}
    virtual bool canSelectDeviceWithName(const QString&) const { return true; }
    bool isCaptureDeviceAuthorized() const { return m_isCaptureDeviceAuthorized; }
    void setIsCaptureDeviceAuthorized(bool authorized);

    // --- per-device settings ---
    void loadDeviceSettings();
    void saveDeviceSettings();
    // Null for an empty name; else the stored dictionary or a new empty one.
    static std::optional<QVariantMap> loadSettingsDictForDeviceWithName(const QString& name);
    static void saveSettingsDictForDeviceWithName(const std::optional<QVariantMap>& dict, const QString& name);
    const std::optional<QVariantMap>& deviceSettingsDict() const { return m_deviceSettingsDict; }
    void setDeviceSettingsDict(std::optional<QVariantMap> dict) { m_deviceSettingsDict = std::move(dict); }

    // --- orientation, resolution, pixel aspect ratio ---
    virtual bool isDeviceOrientationSupported() const { return false; }
    int deviceOrientation() const { return m_deviceOrientation; }
    void setDeviceOrientation(int orientation);
    void updatePixelResolutionUI();
    virtual QSizeF devicePixelResolution() const { return {0, 0}; }
    QString pixelResolutionString() const;
    void loadPixelAspectRatioSettings();
    void selectPixelAspectRatioSettingForID(const QString& settingID);
    void selectPixelAspectRatioSettingForName(const QString& name);
    void syncronizePASP();
    virtual double readPixelAspectRatioFromDevice() const { return 1.0; }
    double devicePixelAspectRatio() const { return m_devicePixelAspectRatio.load(); }
    void setDevicePixelAspectRatio(double ratio);
    QList<FWTPASPSetting> pixelAspectRatioSettings() const;
    const std::optional<FWTPASPSetting>& selectedPixelAspectRatioSetting() const { return m_selectedPASPSetting; }
    void setSelectedPixelAspectRatioSetting(std::optional<FWTPASPSetting> setting);

    // --- sessions ---
    virtual void prepareForCaptureSession() { m_noiseReductionState = 0; }
    virtual void unprepareForCaptureSession() {}

    // --- live preview ---
    virtual bool isLivePreviewSupported() const { return false; }
    virtual bool isLivePreviewEnabled() const { return livePreviewState() == FWTLivePreviewStateOn; }
    virtual bool canToggleLivePreview() const { return false; }
    virtual bool canPauseLivePreview() const { return false; }
    using LivePreviewHandler = std::function<void(int state, const platform::Error& error)>;
    // Each returns at once; the work runs on the live-preview queue, the handler on the main
    // thread with the state and error as they are then. Enable and resume need a handler.
    virtual void requestEnableLivePreviewWithCompletionHandler(LivePreviewHandler handler);
    virtual void requestDisableLivePreviewWithCompletionHandler(LivePreviewHandler handler);
    virtual void requestPauseLivePreviewWithCompletionHandler(LivePreviewHandler handler);
    virtual void requestResumeLivePreviewWithCompletionHandler(LivePreviewHandler handler);
    // Hooks, on the live-preview queue: on success set the state (start 10; stop 20 when
    // pausing, else 30), clear the live-preview error and answer true; on failure set −1
    // and the error.
    virtual bool startLivePreviewFromPause(bool fromPause, platform::Error* error);
    virtual bool stopLivePreviewForPause(bool forPause, platform::Error* error);
    bool isTransitionToLivePreviewStateValid(int targetState, int transitionState) const;
    virtual int livePreviewState() const { return m_livePreviewState.load(); }
    // Any thread; observers hear of it on the main thread.
    virtual void setLivePreviewState(int state);
    platform::Error livePreviewError() const;
    void setLivePreviewError(const platform::Error& error);
    // The serial queue of live-preview requests (made on first use).
    platform::DispatchQueue& livePreviewQueue();
    // Waits until the requests queued so far have run. Sources whose hooks start threads call
    // it before they stop them for good (destruction, clean-up), so that no request queued
    // earlier starts a thread again afterwards.
    void finishLivePreviewRequests();

    // --- still preview ---
    virtual QString capturePreviewBeginSound() const { return QStringLiteral("CaptureStillImage"); }
    virtual QString capturePreviewEndSound() const { return {}; }
    virtual QString capturePreviewFailedSound() const { return QStringLiteral("CaptureZonk"); }
    virtual void updatePreview() {}
    virtual bool capturePreviewForObject(QObject* requester, platform::Error* error);
    virtual void capturePreviewDidCancel();
    virtual void capturePreviewDidEndWithError(const platform::Error& error);
    double averagePreviewTime() const { return m_averagePreviewTime; }
    void calculateAveragePreviewTimeWithTime(double seconds);
    virtual double previewTimeout() const { return 10.0; }
    void setupPreviewTimeoutTimer();
    void invalidatePreviewTimeoutTimer();
    virtual void previewTimeoutTimerFired();
    bool canCapturePreview() const { return m_canCapturePreview; }
    void setCanCapturePreview(bool can);
    bool isCapturingPreview() const { return m_isCapturingPreview; }
    void setCapturingPreview(bool capturing);
    // The live picture (made on first use for a source that has one); null otherwise.
    virtual bool hasPreviewTexture() const { return false; }
    virtual FWTCapturePreviewTexture* previewTexture();

    // --- frame capture ---
    virtual bool canCapture() const { return false; }
    virtual QString captureBeginSound() const { return QStringLiteral("CaptureStart"); }
    virtual QString captureEndSound() const { return QStringLiteral("CaptureEnd"); }
    virtual QString captureFailedSound() const { return QStringLiteral("CaptureZonk"); }
    virtual bool captureForObject(QObject* requester, platform::Error* error);
    virtual void captureDidCancel() {}
    virtual void captureDidEndWithError(const platform::Error& error);
    double averageCaptureTime() const { return m_averageCaptureTime; }
    void calculateAverageCaptureTimeWithTime(double seconds);
    virtual double captureTimeout() const { return 10.0; }
    void setupCaptureTimeoutTimer();
    void invalidateCaptureTimeoutTimer();
    virtual void captureTimeoutTimerFired();
    bool isCapturing() const { return m_isCapturing; }
    void setCapturing(bool capturing);
    // The captured picture (data type 1), the picture files (data type 2), and the raw
    // picture the controller hands back for processing (frames of a recording, files).
    virtual imaging::Image capturedFrame() const { return {}; }
    virtual QStringList imageFiles() const { return {}; }
    virtual void setUnprocessedCaptureFrame(const imaging::Image&) {}

    // --- continuous recording ---
    virtual bool canLiveRecording() const { return false; }
    virtual QString recordBeginSound() const { return QStringLiteral("CaptureStart"); }
    virtual QString recordEndSound() const { return QStringLiteral("CaptureEnd"); }
    virtual QString recordFailedSound() const { return QStringLiteral("CaptureZonk"); }
    virtual bool prepareForRecordingWithError(platform::Error*) { return true; }
    virtual bool recordForObject(QObject* requester, double timeLimit, platform::Error* error);
    virtual void recordDidEndWithError(const platform::Error&) {}
    virtual bool unprepareForRecordingWithError(platform::Error*) { return true; }
    virtual bool stopRecordingForObject(QObject* requester, platform::Error* error);
    virtual double recordTimeout() const { return 10.0; }
    void setupRecordTimeoutTimer();
    void invalidateRecordTimeoutTimer();
    virtual void recordTimeoutTimerFired();
    bool isLiveRecording() const { return m_isLiveRecording; }
    void setIsLiveRecording(bool recording);

    // --- delegate, noise reduction, time lapse ---
    FWTCaptureSourceDelegate* captureDelegate() const { return m_captureDelegate; }
    void setCaptureDelegate(FWTCaptureSourceDelegate* delegate) { m_captureDelegate = delegate; }
    // The window's movie through the delegate; null without one.
    FWTMovie* movie() const;
    // A hook through which a source could hold back the end of a capture; true ends it now.
    virtual bool processNoiseReductionWithError(const platform::Error&) { return true; }
    int noiseReductionLevel() const { return canDoNoiseReduction() ? m_noiseReductionLevel : 0; }
    void setNoiseReductionLevel(int level) { m_noiseReductionLevel = level; }
    virtual bool canDoNoiseReduction() const { return false; }
    virtual bool canTimeLapseCapture() const { return false; }
    virtual QString timeLapseSound() const { return QStringLiteral("CaptureBeep"); }
    virtual QString timeLapseFailedSound() const { return QStringLiteral("CaptureZonk"); }
    virtual double minTimeLapseInterval() const { return 1.0; }

    // --- panels ---
    using PanelFactory = std::function<std::unique_ptr<FWTCaptureSourcePanel>(FWTCaptureSource*)>;
    static void setPanelFactories(PanelFactory settingsWindow, PanelFactory optionsPanel);
    virtual bool hasSettingsPanel() const;
    virtual bool hasOptionsView() const { return true; }
    virtual void openSettingsPanel(QObject* sender);
    virtual void closeSettingsPanel(QObject* sender);
    virtual void hideSettingsPanel(QObject* sender);
    virtual void restoreSettingsPanel(QObject* sender);
    FWTCaptureSourcePanel* captureSourceSettingsWindowController() const { return m_settingsWindow.get(); }
    virtual FWTCaptureSourcePanel* sourceOptionsViewController();
    QWidget* sourceOptionsView();

    // --- the source lock: frame threads and the main thread exchange frames under it ---
    std::recursive_mutex& sourceLock() const { return m_sourceLock; }

    // --- the clock of time-outs (the steady clock unless a test sets one) ---
    void setClock(std::shared_ptr<FWTCaptureClock> clock) { m_clock = std::move(clock); }
    FWTCaptureClock& clock() const { return *m_clock; }

    // --- notifications (main thread or not) ---
    void postDevicesWillChangeNotification();
    void postDevicesDidChangeNotification();
    void postDeviceAceessDeniedNotification();
    void postDevicePASPWillChangeNotification();
    void postDevicePASPDidChangeNotification();
    void postSelectedDeviceWillChangeNotification();
    void postSelectedDeviceDidChangeNotification();
    void postStillPreviewWillChangeNotification();
    void postStillPreviewDidChangeNotification();
    void postDevicePixelResolutionDidChangeNotification();

protected:
    void postSourceNotification(const QString& name);
    // Runs on the main thread now (when called there) or on its next turn.
    void onMainThread(std::function<void()> fn);

private:
    enum class Request { Enable, Disable, Pause, Resume };
    void requestLivePreview(Request request, LivePreviewHandler handler);
    void refuse(bool preview, platform::Error* error);

    FWTCaptureSourceDelegate* m_captureDelegate = nullptr;
    std::unique_ptr<FWTCapturePreviewTexture> m_previewTexture;
    bool m_isCapturing = false;
    bool m_isCapturingPreview = false;
    bool m_isLiveRecording = false;
    bool m_isCaptureDeviceAuthorized = true;
    std::unique_ptr<FWTCaptureTimer> m_previewTimeoutTimer;
    std::unique_ptr<FWTCaptureTimer> m_captureTimeoutTimer;
    std::unique_ptr<FWTCaptureTimer> m_recordTimeoutTimer;
    double m_averageCaptureTime = -1.0;
    double m_averagePreviewTime = -1.0;
    int m_noiseReductionState = 0;
    int m_noiseReductionLevel = 0;
    std::optional<QVariantMap> m_deviceSettingsDict;
    std::optional<FWTPASPSetting> m_selectedPASPSetting;
    std::atomic<double> m_devicePixelAspectRatio{1.0};
    int m_deviceOrientation = 0;
    std::unique_ptr<FWTCaptureSourcePanel> m_settingsWindow;
    bool m_wasSettingsPanelVisible = false;
    bool m_canCapturePreview = true;
    std::unique_ptr<FWTCaptureSourcePanel> m_optionsPanel;
    std::atomic<int> m_livePreviewState{FWTLivePreviewStateUnset};
    mutable std::mutex m_errorMutex;
    platform::Error m_livePreviewError;
    std::unique_ptr<platform::DispatchQueue> m_livePreviewQueue;
    mutable std::recursive_mutex m_sourceLock;
    std::shared_ptr<FWTCaptureClock> m_clock;
};
