#pragma once

#include "DispatchQueue.h"
#include "Error.h"
#include "NetService.h"
#include "OCPDeviceCaptureProtocol.h"
#include "OCPDeviceDelegate.h"
#include "OCPDeviceLocalUserProtocol.h"
#include "OCPDeviceVideoTargetProtocol.h"
#include "OCPImageDecoderDelegate.h"
#include "OCPPendingRequestsManager.h"
#include "Object.h"

#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

class OCPImageDecoder;

// Notifications of a device (object: the device).
inline const QString OCPDeviceLocalUserDidChangeNotification = QStringLiteral("OCPDeviceLocalUserDidChange");
inline const QString OCPDeviceConnectionAuthorizedNotification =
    QStringLiteral("OCPDeviceConnectionAuthorizedNotification");
inline const QString OCPDeviceConnectionDeniedNotification = QStringLiteral("OCPDeviceConnectionDeniedNotification");
inline const QString OCPDeviceReceivedRemotelyCapturedImageNotification =
    QStringLiteral("OCPDeviceReceivedRemotelyCapturedImage");
inline const QString OCPDevicePointsOfInterestDidUpdateNotification =
    QStringLiteral("OCPDevicePointsOfInterestDidUpdate");
inline const QString OCPDeviceDeviceOrientationDidChangeNotification =
    QStringLiteral("OCPDeviceDeviceOrientationDidChangeNotification");
inline const QString OCPDeviceInterfaceOrientationDidChangeNotification =
    QStringLiteral("OCPDeviceInterfaceOrientationDidChangeNotification");
inline const QString OCPDeviceSettingsModeEnabledDidChangeNotification =
    QStringLiteral("OCPDeviceSettingsModeEnabledDidChangeNotification");
inline const QString OCPDeviceDidBeginCapturingNotification = QStringLiteral("OCPDeviceDidBeginCapturingNotification");
inline const QString OCPDeviceDidFinishCapturingNotification =
    QStringLiteral("OCPDeviceDidFinishCapturingNotification");
inline const QString OCPDeviceFocusSettingDidChangeNotification =
    QStringLiteral("OCPDeviceFocusSettingDidChangeNotification");
inline const QString OCPDeviceExposureSettingDidChangeNotification =
    QStringLiteral("OCPDeviceExposureSettingDidChangeNotification");
inline const QString OCPDeviceWhiteBalanceSettingDidChangeNotification =
    QStringLiteral("OCPDeviceWhiteBalanceSettingDidChangeNotification");
inline const QString OCPDeviceCaptureImageTransferProgressNotification =
    QStringLiteral("OCPDeviceCaptureImageTransferProgressNotification");
inline const QString OCPDeviceCaptureImageTransferDidFinishNotification =
    QStringLiteral("OCPDeviceCaptureImageTransferDidFinishNotification");

// User-info keys of the remotely-captured-picture and transfer notifications.
inline const QString kOCPDeviceNotificationImageKey = QStringLiteral("image");
inline const QString kOCPDeviceNotificationDescriptionKey = QStringLiteral("description");
inline const QString kOCPDeviceNotificationProgressKey = QStringLiteral("progress");

// Keys of the property dictionary of updatePropertiesWithDictionary().
inline const QString OCPDevicePropertyDictionaryHostKey = QStringLiteral("Host");
inline const QString OCPDevicePropertyDictionaryPortKey = QStringLiteral("Port");
inline const QString OCPDevicePropertyDictionaryNetServiceKey = QStringLiteral("NetService");

// One remote camera as the application sees it: who uses it, whether the camera app has
// authorised this computer, the camera's remote settings, capture requests and the
// delivery of pictures. This base has no connection (its connection methods do nothing);
// OCPSocketDevice adds the TCP connection, and create() makes one.
//
// Packets are processed one at a time on the device's processing queue. Pictures,
// capture results and capture failures reach the application on the main thread, in the
// order their packets arrived. Picture and capture packets that come before the camera
// has authorised this computer are ignored.
//
// Settings changed by the camera are stored inside a key-value change of their key (so
// observers run on the processing queue); settings changed here by the application are
// stored silently and sent to the camera 0.2 s later.
class OCPDevice : public platform::Object,
                  public OCPImageDecoderDelegate,
                  public std::enable_shared_from_this<OCPDevice> {
    Q_OBJECT
    Q_PROPERTY(QString deviceIdentifier READ deviceIdentifier)
    Q_PROPERTY(QString deviceName READ deviceName)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString host READ host)
    Q_PROPERTY(QString deviceBundleVersion READ deviceBundleVersion)
    Q_PROPERTY(QString deviceBundleShortVersion READ deviceBundleShortVersion)
    Q_PROPERTY(QString clientIdentifier READ clientIdentifier)
    Q_PROPERTY(QString identifier READ identifier)
    Q_PROPERTY(bool remotelyUsed READ isRemotelyUsed)
    Q_PROPERTY(bool gridEnabled READ isGridEnabled)
    Q_PROPERTY(int gridRows READ gridRows)
    Q_PROPERTY(int gridColumns READ gridColumns)
    Q_PROPERTY(bool settingsModeEnabled READ isSettingsModeEnabled)
    Q_PROPERTY(bool editingFocus READ isEditingFocus)
    Q_PROPERTY(bool editingExposure READ isEditingExposure)
    Q_PROPERTY(bool editingWhiteBalance READ isEditingWhiteBalance)
    Q_PROPERTY(bool hasFocus READ hasFocus)
    Q_PROPERTY(bool hasExposure READ hasExposure)
    Q_PROPERTY(bool hasWhiteBalance READ hasWhiteBalance)
    Q_PROPERTY(int focusMode READ focusMode)
    Q_PROPERTY(int exposureMode READ exposureMode)
    Q_PROPERTY(int whiteBalanceMode READ whiteBalanceMode)
    Q_PROPERTY(QPointF focusPoint READ focusPoint)
    Q_PROPERTY(QPointF exposurePoint READ exposurePoint)
    Q_PROPERTY(float batteryLevel READ batteryLevel)
    Q_PROPERTY(int batteryState READ batteryState)
    Q_PROPERTY(bool adjustingFocus READ isAdjustingFocus)
    Q_PROPERTY(bool adjustingExposure READ isAdjustingExposure)
    Q_PROPERTY(bool adjustingWhiteBalance READ isAdjustingWhiteBalance)
    Q_PROPERTY(bool previewProcessingPaused READ isPreviewProcessingPaused)
    Q_PROPERTY(int deviceOrientation READ deviceOrientation)
    Q_PROPERTY(int interfaceOrientation READ interfaceOrientation)
    Q_PROPERTY(int authorizationType READ authorizationType)
    Q_PROPERTY(bool authorized READ isAuthorized)
    Q_PROPERTY(bool hasReceivedInterfaceStatus READ hasReceivedInterfaceStatus)
    Q_PROPERTY(bool hasSentInterfaceStatus READ hasSentInterfaceStatus)
    Q_PROPERTY(bool compatible READ isCompatible)
    Q_PROPERTY(float imageDecoderPreviewAdvanceRate READ imageDecoderPreviewAdvanceRate)
    Q_PROPERTY(float imageDecoderReadRate READ imageDecoderReadRate)
    Q_CLASSINFO("dependentKeys:authorized", "authorizationType")
    Q_CLASSINFO("dependentKeys:displayName", "deviceName,host")

public:
    // The write time-outs of the client's packets, and their tags.
    static constexpr std::chrono::milliseconds kCaptureRequestWriteTimeout{10000};
    static constexpr std::chrono::milliseconds kStatusWriteTimeout{60000};
    static constexpr long kCaptureRequestTag = -1;
    static constexpr long kInterfaceStatusTag = -2;
    static constexpr long kClientStatusTag = -3;
    // How long a captured picture may take to decode before its request expires anyway.
    static constexpr double kCaptureDecodeTimeout = 30.0;

    // A connected-to-be device (an OCPSocketDevice) for a resolved service.
    static std::shared_ptr<OCPDevice> create(const QString& host, quint16 port,
                                             const platform::NetServicePtr& netService);

    // A device without connection (tests and subclasses).
    OCPDevice();
    ~OCPDevice() override;

    // Ends all packet handling for good (the manager calls it when it drops the device).
    virtual void cleanup();

    // The camera app is at least version 1.4.1 (see the .cpp for the comparison rules).
    bool isCompatible() const;

    // Claims and releases. A claim by another object, a null object, or a release by an
    // object that does not hold the claim is refused and logged; the error stays untouched.
    bool becomeLocalUser(OCPDeviceLocalUserProtocol* user, platform::Error* error = nullptr);
    bool discontinueBeingLocalUser(OCPDeviceLocalUserProtocol* user, platform::Error* error = nullptr);
    bool becomeVideoTarget(OCPDeviceVideoTargetProtocol* target, platform::Error* error = nullptr);
    bool discontinueBeingVideoTarget(OCPDeviceVideoTargetProtocol* target, platform::Error* error = nullptr);
    OCPDeviceLocalUserProtocol* localUser() const;
    OCPDeviceVideoTargetProtocol* videoTarget() const;

    // Captures: one at a time. The picture comes as the capture object's
    // deviceDidCaptureImage, a failure (also the time-out, 30 s by default) as
    // deviceCapturingImageDidFail, both on the main thread.
    bool canCaptureForObject(OCPDeviceCaptureProtocol* object) const;
    bool captureForObject(OCPDeviceCaptureProtocol* object, const QSizeF& size);
    bool captureForObject(OCPDeviceCaptureProtocol* object, const QSizeF& size, double timeoutInterval);

    // OCPImageDecoderDelegate (main thread for pictures and failures).
    void decoderDidOutputImage(OCPImageDecoder* decoder, const OCPImage& image, const QVariantMap& description,
                               const QString& referenceIdentifier) override;
    void decoderFailedDecodingImage(OCPImageDecoder* decoder, const QString& referenceIdentifier) override;
    void decoderPreviewRate(OCPImageDecoder* decoder, float previewRate, float receivedFrameRate) override;
    void decoderDidReceiveRawFrame(OCPImageDecoder* decoder, const QByteArray& frame,
                                   const QVariantMap& description) override;

    // A whole packet from the reader: processed later on the processing queue.
    void appendProcessingOperationWithData(const QByteArray& packet);
    // Processes one packet now (the processing queue runs it; tests call it directly).
    void processData(const QByteArray& packet);
    void handleError(const platform::Error& error, const OCPPendingRequestsManager::Request& request);
    void processInterfaceStatus(const QVariantMap& status);
    void processCaptureStatus(const QVariantMap& status);
    void processServerStatus(const QVariantMap& status);

    void sendInterfaceStatusDelayed();
    void sendInterfaceStatus();
    void sendClientStatusDelayed();
    void sendClientStatus();
    QVariantMap interfaceStatusDictionary() const;
    QVariantMap clientStatusDictionary() const;

    void setGridEnabled(bool enabled, int rowCount, int columnCount);

    // Connection (nothing in this base).
    virtual void sendData(const QByteArray& data, std::chrono::milliseconds timeout, long tag);
    virtual bool connectWithError(platform::Error* error = nullptr);
    virtual void disconnect();
    virtual bool isConnected() const;
    virtual void updatePropertiesWithDictionary(const QVariantMap& properties);
    virtual platform::NetServicePtr netService() const;
    virtual QDateTime TXTRecordDate() const;
    virtual QString host() const;
    bool isReadyToConnect() const;

    // Accessors.
    QString deviceIdentifier() const;
    QString deviceName() const;
    // The name with the camera's address beside it: any computer on the network can
    // announce a camera under any name.
    QString displayName() const;
    QString deviceBundleVersion() const;
    QString deviceBundleShortVersion() const;
    QString clientIdentifier() const;
    QString identifier() const;
    bool isRemotelyUsed() const;
    void setRemotelyUsed(bool used);
    bool isGridEnabled() const;
    int gridRows() const;
    int gridColumns() const;
    bool hasFocus() const;
    bool hasExposure() const;
    bool hasWhiteBalance() const;
    bool isAdjustingFocus() const;
    bool isAdjustingExposure() const;
    bool isAdjustingWhiteBalance() const;
    int deviceOrientation() const;
    int interfaceOrientation() const;
    int authorizationType() const;
    bool isAuthorized() const;
    bool hasReceivedInterfaceStatus() const;
    bool hasSentInterfaceStatus() const;
    bool isPreviewProcessingPaused() const;
    void setPreviewProcessingPaused(bool paused);
    float imageDecoderPreviewAdvanceRate() const;
    float imageDecoderReadRate() const;
    OCPPendingRequestsManager& requestManager() { return m_requestManager; }
    void setDelegate(OCPDeviceDelegate* delegate);
    OCPDeviceDelegate* delegate() const;
    bool isCleaningUp() const { return m_cleaningUp; }

    // Remote settings: the one-argument setters are the application's (sent to the camera),
    // sendInfo false is the camera's own change.
    bool isSettingsModeEnabled() const;
    void setSettingsModeEnabled(bool enabled);
    void setSettingsModeEnabled(bool enabled, bool sendInfo);
    bool isEditingFocus() const;
    void setEditingFocus(bool editing);
    void setEditingFocus(bool editing, bool sendInfo);
    bool isEditingExposure() const;
    void setEditingExposure(bool editing);
    void setEditingExposure(bool editing, bool sendInfo);
    bool isEditingWhiteBalance() const;
    void setEditingWhiteBalance(bool editing);
    void setEditingWhiteBalance(bool editing, bool sendInfo);
    QPointF focusPoint() const;
    void setFocusPoint(const QPointF& point);
    void setFocusPoint(const QPointF& point, bool sendInfo);
    QPointF exposurePoint() const;
    void setExposurePoint(const QPointF& point);
    void setExposurePoint(const QPointF& point, bool sendInfo);
    int focusMode() const;
    void setFocusMode(int mode);
    void setFocusMode(int mode, bool sendInfo);
    int exposureMode() const;
    void setExposureMode(int mode);
    void setExposureMode(int mode, bool sendInfo);
    int whiteBalanceMode() const;
    void setWhiteBalanceMode(int mode);
    void setWhiteBalanceMode(int mode, bool sendInfo);
    float batteryLevel() const;
    void setBatteryLevel(float level);
    int batteryState() const;
    void setBatteryState(int state);

    void sendFocusSettingDidChangeNotification();
    void sendExposureSettingDidChangeNotification();
    void sendWhiteBalanceSettingDidChangeNotification();

protected:
    // Per-connection state, reset on every connect and close.
    void resetConnectionState();
    // Marks the start or end of a connection in the stream of packets to process: packets
    // queued before it are judged by their own connection's authorisation.
    void markConnectionBoundary();
    void setHasSentInterfaceStatus(bool sent);
    void setAuthorizationType(int type);
    void setDeviceProperties(const QString& identifier, const QString& name, const QString& bundleVersion,
                             const QString& bundleShortVersion);
    // The image decoder, if the first packet has made it.
    std::shared_ptr<OCPImageDecoder> imageDecoder() const;
    // Packets queued for processing and not done yet.
    int packetsInFlight() const { return m_packetsInFlight; }
    // A queued packet has been processed (processing queue).
    virtual void processingBacklogDidShrink() {}
    platform::DispatchQueue& processingQueue() { return m_processingQueue; }
    void postNotification(const QString& name, const QVariantMap& userInfo = {});
    // Calls `call` with the video target, if there is one. The target is taken under the
    // claim lock and called outside it: a target may wait for the main thread, and the main
    // thread may be ending the claim meanwhile.
    template <typename F>
    void withVideoTarget(F&& call) const {
        OCPWeakReference<OCPDeviceVideoTargetProtocol> target;
        {
            std::lock_guard lock(m_claimMutex);
            target = m_videoTarget;
        }
        if (OCPDeviceVideoTargetProtocol* t = target.get()) {
            call(t);
        }
    }

private:
    template <typename T>
    bool setRemoteSetting(const char* key, T& field, const T& value, bool sendInfo);
    template <typename T>
    T read(const T& field) const {
        std::lock_guard lock(m_mutex);
        return field;
    }
    mutable std::mutex m_mutex; // the fields below
    QString m_deviceIdentifier;
    QString m_deviceName;
    QString m_deviceBundleVersion;
    QString m_deviceBundleShortVersion;
    const QString m_clientIdentifier;
    float m_previewAdvanceRate = 0;
    float m_readRate = 0;
    bool m_gridEnabled = false;
    int m_gridRows = 0;
    int m_gridColumns = 0;
    bool m_remotelyUsed = false;
    bool m_settingsModeEnabled = false;
    bool m_editingFocus = false;
    bool m_editingExposure = false;
    bool m_editingWhiteBalance = false;
    bool m_hasFocus = false;
    bool m_hasExposure = false;
    bool m_hasWhiteBalance = false;
    int m_focusMode = 0;
    int m_exposureMode = 0;
    int m_whiteBalanceMode = 0;
    QPointF m_focusPoint;
    QPointF m_exposurePoint;
    float m_batteryLevel = 0;
    int m_batteryState = 0;
    bool m_adjustingFocus = false;
    bool m_adjustingExposure = false;
    bool m_adjustingWhiteBalance = false;
    bool m_previewProcessingPaused = false;
    int m_deviceOrientation = 0;
    int m_interfaceOrientation = 0;
    int m_authorizationType = 0;
    bool m_hasReceivedInterfaceStatus = false;
    bool m_hasSentInterfaceStatus = false;
    OCPDeviceDelegate* m_delegate = nullptr;
    std::shared_ptr<OCPImageDecoder> m_imageDecoder;

    // Claims. Held only to read or change them: no target is called while it is held.
    mutable std::mutex m_claimMutex;
    OCPWeakReference<OCPDeviceLocalUserProtocol> m_localUser;
    OCPWeakReference<OCPDeviceVideoTargetProtocol> m_videoTarget;

    OCPPendingRequestsManager m_requestManager;
    std::atomic<bool> m_cleaningUp{false};
    std::atomic<int> m_packetsInFlight{0};
    bool m_streamAuthorized = false; // processing queue: the camera accepted this connection
    platform::DispatchQueue m_processingQueue;
};
