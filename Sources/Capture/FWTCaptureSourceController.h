#pragma once
// The capture-source controller of one document window. It makes one source of every
// registered class, offers their devices in the "Source" menu, keeps the selected source and
// device, moves the preview observers to the selected source's preview texture, saves and
// restores the choice in the user defaults and the document state, validates the capture
// menu items and owns the session stack through which every capture runs: transport bar →
// controller → stack → controller → source → controller → movie → session end → next one.
// Main thread only.
#include "FWTCaptureClock.h"
#include "FWTCaptureSourceDelegate.h"

#include "ActionChain.h"
#include "Error.h"
#include "Object.h"
#include "Observation.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Menu;
class MenuItem;
} // namespace platform
class FWTCapturePreviewTexture;
class FWTCaptureSession;
class FWTCaptureSessionStack;
class FWTCaptureSource;
class FWTCaptureSourceHost;
class FWTCaptureSourceRegistry;
class FWTPreviewTextureObserver;

// Posted with the controller as object.
inline const QString FWTDeviceMenuWillUpdateNotification = QStringLiteral("FWTDeviceMenuWillUpdate");
inline const QString FWTDeviceMenuDidUpdateNotification = QStringLiteral("FWTDeviceMenuDidUpdate");
inline const QString FWTSelectedDeviceWillChangeNotification = QStringLiteral("FWTSelectedDeviceWillChange");
inline const QString FWTSelectedDeviceDidChangeNotification = QStringLiteral("FWTSelectedDeviceDidChange");
inline const QString FWTSelectedSourceWillChangeNotification = QStringLiteral("FWTSelectedSourceWillChange");
inline const QString FWTSelectedSourceDidChangeNotification = QStringLiteral("FWTSelectedSourceDidChange");

// User defaults and document state.
inline const QString FWTCaptureSourceSelectionKey = QStringLiteral("Capture Source Selection");
inline const QString FWTCaptureSourceDeviceSelectionKey = QStringLiteral("Capture Source Device Selection");
inline const QString FWTCaptureSourceIsLiveRecordingModeKey = QStringLiteral("Capture Source Is Live Recording Mode");
inline const QString FWTDiskSpaceRemainingForCapturingKey =
    QStringLiteral("Disk Space Remaining for Capturing Mega Bytes");
inline const QString FWTDeInterlaceCaptureSourcesKey = QStringLiteral("DeInterlaceCaptureSources");

// Menu item tags the controller validates.
enum FWTCaptureMenuTag : int {
    FWTCaptureFrameMenuTag = 4001,
    FWTSourceMenuTag = 4006,
    FWTCapturePreviewMenuTag = 4007,
    FWTDeviceSettingsMenuTag = 4010,
    FWTNoiseReductionFirstMenuTag = 4039,
    FWTNoiseReductionLastMenuTag = 4045,
    FWTOrientationFirstMenuTag = 4051,
    FWTOrientationLastMenuTag = 4054,
    FWTSingleFrameModeMenuTag = 4401,
    FWTLiveRecordingModeMenuTag = 4402,
};

// One entry of the "Source" menu as the controller built it.
struct FWTDeviceMenuEntry {
    enum class Kind { Device, Separator, RemoteCameraHelp };
    Kind kind = Kind::Device;
    QString title;
    QString deviceName; // the name a choice selects, whatever the title says
    QPointer<FWTCaptureSource> source;
    bool enabled = true;
    bool checked = false;
};

class FWTCaptureSourceController : public platform::Object,
                                   public FWTCaptureSourceDelegate,
                                   public platform::MenuItemValidator {
    Q_OBJECT
    Q_PROPERTY(QObject* selectedSource READ selectedSourceObject)
    Q_PROPERTY(QObject* runningSession READ runningSessionObject)
    Q_PROPERTY(bool isCaptureSessionRunning READ isCaptureSessionRunning)
    Q_PROPERTY(bool isLiveRecordingMode READ isLiveRecordingMode WRITE setIsLiveRecordingMode)
    Q_PROPERTY(double maxRecordingTime READ maxRecordingTime WRITE setMaxRecordingTime)
    Q_PROPERTY(QObject* previewTexture READ previewTextureObject)
    Q_CLASSINFO("dependentKeys:isCaptureSessionRunning", "runningSession")
    Q_CLASSINFO("dependentKeys:previewTexture", "selectedSource")
    Q_CLASSINFO("dependentKeys:isLiveRecordingMode", "selectedSource")

public:
    // Makes the sources of every class in `registry` (the shared one when null).
    explicit FWTCaptureSourceController(FWTCaptureSourceHost* host, FWTCaptureSourceRegistry* registry = nullptr,
                                        std::shared_ptr<FWTCaptureClock> clock = nullptr);
    ~FWTCaptureSourceController() override;

    // Before the window closes: stops observing, deselects the device, detaches and cleans
    // up every source.
    void cleanup();
    FWTCaptureSourceHost* host() const { return m_host; }
    void setHost(FWTCaptureSourceHost* host) { m_host = host; }
    FWTCaptureClock& clock() const { return *m_clock; }
    const std::shared_ptr<FWTCaptureClock>& sharedClock() const { return m_clock; }

    // --- sources and devices ---
    const std::vector<std::unique_ptr<FWTCaptureSource>>& sources() const { return m_sources; }
    FWTCaptureSource* selectedSource() const { return m_selectedSource; }
    QObject* selectedSourceObject() const;
    FWTCaptureSource* lastSelectedSource() const;
    FWTCaptureSource* sourceForName(const QString& name) const;
    // False (and nothing changes) while the selected source captures or records.
    bool selectSource(FWTCaptureSource* source);
    void selectDeviceWithName(const QString& deviceName, FWTCaptureSource* source);
    QString selectedDeviceName() const;
    void restoreDefaultSource() override;
    void restoreDeviceSelectionWithSourceName(const QString& sourceName, const QString& deviceName);
    bool isRetryRestoreSelectedDevice() const { return m_retryRestore; }

    // --- the "Source" menu ---
    const std::vector<FWTDeviceMenuEntry>& deviceMenuEntries() const { return m_menuEntries; }
    // The menu widget (made on first use; needs the GUI application).
    platform::Menu* deviceMenu();
    void updateDeviceMenu();
    // Chooses an entry as a click on its item would.
    void selectDeviceFromMenuEntry(const FWTDeviceMenuEntry& entry);

    // --- preview ---
    void addPreviewObserver(FWTPreviewTextureObserver* observer);
    void removePreviewObserver(FWTPreviewTextureObserver* observer);
    FWTCapturePreviewTexture* previewTexture() const;
    QObject* previewTextureObject() const;
    void updatePreviews();
    void setAllLivePreviewsToPaused(bool pause);

    // --- persistence ---
    void restoreFromUserDefaults();
    void saveToUserDefaults();
    void restoreFromDocumentStateDict(const QVariantMap& dict);
    void saveToDocumentStateDict(QVariantMap& dict) const;

    // --- modes ---
    bool isLiveRecordingMode() const override { return m_isLiveRecordingMode; }
    void setIsLiveRecordingMode(bool on);
    double maxRecordingTime() const override { return m_maxRecordingTime; }
    void setMaxRecordingTime(double seconds) {
        setKeyValue(QStringLiteral("maxRecordingTime"), m_maxRecordingTime, seconds);
    }

    // --- menu validation (tags 4001–4402) ---
    bool validateMenuItem(platform::MenuItem* item) override;

    // --- sessions ---
    FWTCaptureSessionStack* sessionStack() const { return m_sessionStack.get(); }
    // The stack's active session; a cancelled one is ended by this look-up and gives null.
    FWTCaptureSession* runningSession();
    QObject* runningSessionObject() const;
    bool isCaptureSessionRunning() const;
    bool isCapturing() const;
    bool isCapturingPreview() const;
    bool isLiveRecording() const;

    std::shared_ptr<FWTCaptureSession> createPreviewSessionWithCurrentSettings();
    std::shared_ptr<FWTCaptureSession> createStopPendingSessionsSessionWithCurrentSettings();
    std::shared_ptr<FWTCaptureSession> createManualSessionWithCurrentSettings();
    std::shared_ptr<FWTCaptureSession> createManualSession();
    std::shared_ptr<FWTCaptureSession> createTimeLapseSessionWithCurrentSettings();
    std::shared_ptr<FWTCaptureSession> createRemotelyTriggeredManualSessionWithCurrentSettings();

    // Runs a session the stack has just begun.
    bool captureWithSession(const std::shared_ptr<FWTCaptureSession>& session);
    bool capturePreviewWithError(platform::Error* error);
    bool captureWithError(platform::Error* error);
    bool recordWithError(platform::Error* error);
    bool stopRecordingWithError(platform::Error* error);

    // --- FWTCaptureSourceDelegate ---
    void capturePreviewDidEndWithError(const platform::Error& error) override;
    void captureDidEndWithError(const platform::Error& error) override;
    void recordingToURL(const QUrl& url, const platform::Error& error) override;
    FWTMovie* movie() const override;
    QWidget* window() const override;

public slots:
    // Actions (the responder chain finds them by these names).
    void captureButtonPressed(QObject* sender);
    void capturePreviewButtonPressed(QObject* sender);
    void captureRemotelyTriggered(QObject* sender) override;
    void changeNoiseReductionLevel(QObject* sender);
    void changeDeviceOrientation(QObject* sender);
    void showDeviceSettings(QObject* sender);
    void toggleLiveRecording(QObject* sender);
    void hideDeviceSettings();
    void restoreDeviceSettings();
    // A "Source" menu item: its source and the device name it carries in its data.
    void selectDeviceFromMenu(QObject* sender);
    void showRemoteCameraHelp(QObject* sender);

private:
    void registerSources(FWTCaptureSourceRegistry& registry);
    void registerForNotifications();
    void unregisterForNotifications();
    void setSelectedSource(FWTCaptureSource* source);
    void devicesDidChange(QObject* sender);
    void deviceSelectionDidChange(QObject* sender);
    void deviceAccessDeniedChange(QObject* sender);
    void rebuildMenuWidget();
    void attachObservers(FWTCapturePreviewTexture* texture);
    void detachObservers(FWTCapturePreviewTexture* texture);
    void insertCapturedFrame(FWTCaptureSession& session, FWTCaptureSource& source);
    void insertRecording(FWTCaptureSession& session, FWTCaptureSource& source, const QUrl& url);
    std::shared_ptr<FWTCaptureSession> newSession(int type, int mode);
    // Asks the running session's source (prepared for the session when asked), stores the
    // answer's error in the session and marks it capturing.
    bool askRunningSource(platform::Error* error, bool prepare,
                          const std::function<bool(FWTCaptureSource&, platform::Error*)>& ask);

    FWTCaptureSourceHost* m_host = nullptr;
    std::shared_ptr<FWTCaptureClock> m_clock;
    std::vector<std::unique_ptr<FWTCaptureSource>> m_sources;
    FWTCaptureSource* m_selectedSource = nullptr;
    QPointer<FWTCaptureSource> m_lastSelectedSource;
    std::vector<FWTDeviceMenuEntry> m_menuEntries;
    std::unique_ptr<platform::Menu> m_deviceMenu;
    bool m_isLiveRecordingMode = false;
    double m_maxRecordingTime = 1.0;
    bool m_retryRestore = false;
    bool m_cleanedUp = false;
    std::vector<FWTPreviewTextureObserver*> m_previewObservers;
    std::unique_ptr<FWTCaptureSessionStack> m_sessionStack;
    platform::Observation m_activeSessionObservation;
};
