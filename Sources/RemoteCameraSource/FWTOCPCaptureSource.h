#pragma once
// The remote camera app as a capture source of one document window. It lists the cameras
// the device manager has found, claims the chosen one for this document (local user and
// video target), connects to it, shows its preview pictures, asks it for a picture when the
// controller captures, takes pictures the user triggers on the camera (only once the camera
// has accepted this computer), forwards the camera's settings mode, points of interest and
// editing flags between the camera and the window, and shows a text card while the camera
// is incompatible, not yet accepted, or gone.
//
// Threads: the source lives on the main thread. The link hands pictures and capture results
// over on the main thread; a device's authorisation, setting and point-of-interest news and
// its key-value changes come on its processing queue and are moved to the main thread here.
// deviceDesiredOutputSize() is asked from the link's queues and reads a size kept under a
// lock.
#include "FWTCIImageCaptureSource.h"

#include "OCPDevice.h"
#include "OCPDeviceCaptureProtocol.h"
#include "OCPDeviceLocalUserProtocol.h"
#include "OCPDeviceVideoTargetProtocol.h"
#include "Observation.h"

#include <QPointF>

#include <memory>
#include <mutex>

class FWTCaptureSourceRegistry;
class OCPDeviceManager;

// Posted with the source as object.
inline const QString FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification =
    QStringLiteral("FWTOCPCaptureSourcePointsOfInterestDidUpdateRemotelyNotification");
inline const QString FWTOCPCaptureSourceShouldShowSettingsOverlay =
    QStringLiteral("FWTOCPCaptureSourceShouldShowSettingsOverlay");
inline const QString FWTOCPCaptureSourceShouldHideSettingsOverlay =
    QStringLiteral("FWTOCPCaptureSourceShouldHideSettingsOverlay");
inline const QString FWTOCPCaptureSourceFocusSettingDidChangeNotification =
    QStringLiteral("FWTOCPCaptureSourceFocusSettingDidChangeNotification");
inline const QString FWTOCPCaptureSourceExposureSettingDidChangeNotification =
    QStringLiteral("FWTOCPCaptureSourceExposureSettingDidChangeNotification");

// User defaults read by the source.
inline const QString FWTDisplayFrameOverlayGridKey = QStringLiteral("Display Frame Overlay Grid");
inline const QString FWTDisplayFrameOverlayGridRowsKey = QStringLiteral("Display Frame Overlay Grid Rows");
inline const QString FWTDisplayFrameOverlayGridColumnsKey = QStringLiteral("Display Frame Overlay Grid Colums");

class FWTOCPCaptureSource : public FWTCIImageCaptureSource,
                            public OCPDeviceLocalUserProtocol,
                            public OCPDeviceVideoTargetProtocol,
                            public OCPDeviceCaptureProtocol {
    Q_OBJECT
    Q_PROPERTY(QObject* selectedDevice READ selectedDeviceObject)
    Q_PROPERTY(QPointF focusPoint READ focusPoint WRITE setFocusPoint)
    Q_PROPERTY(QPointF exposurePoint READ exposurePoint WRITE setExposurePoint)
    Q_PROPERTY(bool editingFocus READ isEditingFocus WRITE setEditingFocus)
    Q_PROPERTY(bool editingExposure READ isEditingExposure WRITE setEditingExposure)
    Q_PROPERTY(bool editingWhiteBalance READ isEditingWhiteBalance WRITE setEditingWhiteBalance)
    Q_PROPERTY(bool hasFocus READ hasFocus)
    Q_PROPERTY(bool hasExposure READ hasExposure)
    Q_PROPERTY(bool hasWhiteBalance READ hasWhiteBalance)
    Q_CLASSINFO("dependentKeys:selectedDeviceName", "selectedDevice")
    Q_CLASSINFO("dependentKeys:canCapture", "selectedDevice,isCaptureDeviceAuthorized,livePreviewState")
    Q_CLASSINFO("dependentKeys:canTimeLapseCapture", "selectedDevice")
    Q_CLASSINFO("dependentKeys:focusPoint", "selectedDevice")
    Q_CLASSINFO("dependentKeys:exposurePoint", "selectedDevice")
    Q_CLASSINFO("dependentKeys:editingFocus", "selectedDevice")
    Q_CLASSINFO("dependentKeys:editingExposure", "selectedDevice")
    Q_CLASSINFO("dependentKeys:editingWhiteBalance", "selectedDevice")
    Q_CLASSINFO("dependentKeys:hasFocus", "selectedDevice")
    Q_CLASSINFO("dependentKeys:hasExposure", "selectedDevice")
    Q_CLASSINFO("dependentKeys:hasWhiteBalance", "selectedDevice")

public:
    // A capture request waits this long for the camera (the link's own limit).
    static constexpr double kCaptureRequestTimeout = 30.0;

    // Cameras come from `manager` (the shared manager when null), which is started if it
    // does not run.
    explicit FWTOCPCaptureSource(OCPDeviceManager* manager = nullptr, QObject* parent = nullptr);
    ~FWTOCPCaptureSource() override;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry);

    int sortOrder() const override { return 200; }
    QIcon icon() const override;
    void cleanup() override;
    double readPixelAspectRatioFromDevice() const override { return 1.0; }

    // --- devices ---
    bool hasDevices() const override;
    QStringList deviceNames() const override;
    QString selectedDeviceName() const override;
    QString selectedDeviceModel() const override { return QStringLiteral("Remote Camera"); }
    void selectDeviceWithName(const QString& name) override;
    void deselectDeviceName(const QString& name) override;
    bool canSelectDeviceWithName(const QString& name) const override;
    std::shared_ptr<OCPDevice> deviceWithName(const QString& name) const;
    void closeDeviceConnections();
    void selectInCompatibleDevice(const std::shared_ptr<OCPDevice>& device);
    void selectCompatibleDevice(const std::shared_ptr<OCPDevice>& device);
    const std::shared_ptr<OCPDevice>& selectedDevice() const { return m_selectedDevice; }
    QObject* selectedDeviceObject() const { return m_selectedDevice.get(); }
    const std::shared_ptr<OCPDevice>& disconnectedDevice() const { return m_disconnectedDevice; }
    // The name a camera has in the device menu: its name with its address beside it (any
    // computer can announce a camera under any name).
    static QString menuName(const OCPDevice& device);

    // The text card the preview shows now (empty once a picture replaced it).
    struct Card {
        QString title;
        QString message;
    };
    const Card& shownCard() const { return m_card; }

    // --- live preview: always running while a camera streams ---
    bool isLivePreviewSupported() const override { return true; }
    bool isLivePreviewEnabled() const override { return true; }
    bool canToggleLivePreview() const override { return false; }
    bool canPauseLivePreview() const override { return false; }
    int livePreviewState() const override { return FWTLivePreviewStateOn; }

    // --- capture ---
    bool canCapture() const override;
    bool canTimeLapseCapture() const override { return m_selectedDevice != nullptr; }
    QString timeLapseSound() const override { return QStringLiteral("CaptureBeep"); }
    QString timeLapseFailedSound() const override { return QStringLiteral("CaptureZonk"); }
    bool captureForObject(QObject* requester, platform::Error* error) override;
    void captureDidEndWithError(const platform::Error& error) override;
    void captureDidCancel() override;
    double captureTimeout() const override { return 1.0; }
    double minTimeLapseInterval() const override;
    bool isDeviceOrientationSupported() const override { return true; }

    // --- settings mode (the camera's focus and exposure markers in the compositor) ---
    bool hasSettingsPanel() const override { return true; }
    void openSettingsPanel(QObject* sender) override;
    void closeSettingsPanel(QObject* sender) override;
    void hideSettingsPanel(QObject* sender) override;
    void restoreSettingsPanel(QObject* sender) override;
    bool isSettingsPanelVisible() const { return m_settingsPanelVisible; }
    FWTCaptureSourcePanel* sourceOptionsViewController() override;

    // --- the selected camera's remote settings ---
    void postPIODidUpdateRemotelyNotificationForDevice(const std::shared_ptr<OCPDevice>& device);
    QPointF focusPoint() const;
    void setFocusPoint(const QPointF& point);
    QPointF exposurePoint() const;
    void setExposurePoint(const QPointF& point);
    bool isEditingFocus() const;
    void setEditingFocus(bool editing);
    bool isEditingExposure() const;
    void setEditingExposure(bool editing);
    bool isEditingWhiteBalance() const;
    void setEditingWhiteBalance(bool editing);
    bool hasFocus() const;
    bool hasExposure() const;
    bool hasWhiteBalance() const;
    // The picture turned as the camera was held (orientation 1: −90°, 2: +90°, 4: 180°),
    // with its origin at zero.
    static imaging::Image updateRotationOfImage(const imaging::Image& image, int deviceOrientation);

    // --- the link's protocols ---
    QString deviceLocalUserDisplayName(OCPDevice*) override { return QStringLiteral("Framewright"); }
    QString deviceLocalUserStatus(OCPDevice*) override { return QStringLiteral("Capturing"); }
    void deviceDidOutputImage(OCPDevice* device, const OCPImage& image, const QVariantMap& description) override;
    QSizeF deviceDesiredOutputSize(OCPDevice* device) override;
    bool deviceShouldReconnectOnDisconnect(OCPDevice* device) override;
    void deviceDidCaptureImage(OCPDevice* device, const OCPImage& image, const QVariantMap& description) override;
    void deviceCapturingImageDidFail(OCPDevice* device, const platform::Error& error) override;

private:
    void registerForNotifications();
    std::shared_ptr<OCPDevice> knownDevice(const QObject* object) const;
    void deviceAdded(const QObject* object);
    void deviceRemoved(const QObject* object);
    void remotelyCapturedImage(const QObject* object, const QVariantMap& userInfo);
    void setSelectedDevice(const std::shared_ptr<OCPDevice>& device);
    void updateShowGridStatusForAllDevices();
    void updateShowGridStatusForDevice(const std::shared_ptr<OCPDevice>& device);
    void settingsModeDidChange();
    void refreshDesiredOutputSize();
    void showCard(const QString& title, const QString& message);
    void endCaptureLater(const platform::Error& error);
    bool isSelectedSourceOfController() const;
    imaging::Image imageForDevice(const OCPImage& image, const OCPDevice* device) const;

    OCPDeviceManager* m_manager = nullptr;
    QList<std::shared_ptr<OCPDevice>> m_devices;
    std::shared_ptr<OCPDevice> m_selectedDevice;
    std::shared_ptr<OCPDevice> m_disconnectedDevice;
    // The camera the capture in flight was asked of (it may vanish meanwhile).
    std::shared_ptr<OCPDevice> m_captureDevice;
    std::unique_ptr<FWTCaptureTimer> m_captureGuardTimer;
    bool m_settingsPanelVisible = false;
    bool m_wasSettingsPanelVisible = false;
    std::unique_ptr<FWTCaptureSourcePanel> m_optionsPanel;
    platform::Observation m_settingsModeObservation;
    Card m_card;
    mutable std::mutex m_sizeMutex;
    QSizeF m_desiredOutputSize;
};
