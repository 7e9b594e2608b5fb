#pragma once

#include "NetService.h"
#include "NetServiceBrowser.h"
#include "OCPDevice.h"
#include "OCPDeviceDelegate.h"
#include "Reachability.h"
#include "TxtRecord.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <chrono>
#include <memory>
#include <mutex>

// Notifications of the manager (posted on the main thread; object: the device).
inline const QString OCPDeviceManagerDidAddDeviceNotification = QStringLiteral("OCPDeviceManagerDidAddDevice");
inline const QString OCPDeviceManagerWillRemoveDeviceNotification = QStringLiteral("OCPDeviceManagerWillRemoveDevice");
inline const QString OCPDeviceManagerDidRemoveDeviceNotification = QStringLiteral("OCPDeviceManagerDidRemoveDevice");
inline const QString OCPDeviceManagerDeviceConnectionEstablishedNotification =
    QStringLiteral("OCPDeviceManagerDeviceConnectionEstablished");
inline const QString OCPDeviceManagerDeviceConnectionDidCloseNotification =
    QStringLiteral("OCPDeviceManagerDeviceConnectionDidClose");
inline const QString OCPDeviceRemotelyUsedStateDidChangeNotification =
    QStringLiteral("OCPDeviceRemotelyUsedStateDidChange");
// User-info key of the close notification: the link error.
inline const QString OCPDeviceManagerUserInfoErrorKey = QStringLiteral("Error");

// The process-wide registry of remote cameras. It browses the local network for the camera
// app's service, resolves what it finds, checks the TXT record, keeps one device per camera
// (by service name) up to date, removes devices whose service goes or whose connection
// fails, and announces all of it by notifications. Browsing pauses while the local network
// cannot be reached. Lives on the main thread; start() and stop() may be called from any.
class OCPDeviceManager : public QObject, public OCPDeviceDelegate {
    Q_OBJECT
public:
    static constexpr int kResolveTimeoutMs = 20000;
    static constexpr std::chrono::milliseconds kRefreshDelay{4000};

    // The one manager, made on first use (on the main thread).
    static OCPDeviceManager* sharedManager();
    // Drops the shared manager (tests only).
    static void resetSharedManagerForTesting();

    // A manager with its own monitor of the network (the system's when none is given).
    explicit OCPDeviceManager(std::unique_ptr<platform::Reachability> networkMonitor = nullptr,
                              QObject* parent = nullptr);
    ~OCPDeviceManager() override;

    // Starts browsing; always true.
    bool start();
    void stop();
    bool isRunning() const;
    // Browses anew, so that cameras still announced are found and resolved again.
    void refreshServices();

    QList<std::shared_ptr<OCPDevice>> knownDevices() const;
    void removeDevice(const std::shared_ptr<OCPDevice>& device);
    bool removeDevicesWithNetServiceName(const QString& name);
    std::shared_ptr<OCPDevice> deviceForNetService(const platform::NetServicePtr& service) const;
    static bool isValidTXTRecord(const platform::TxtDictionary& txt);

    // OCPDeviceDelegate (device queues): the work moves to the main thread.
    void deviceConnectionEstablished(const std::shared_ptr<OCPDevice>& device) override;
    void deviceConnectionDidClose(const std::shared_ptr<OCPDevice>& device, const platform::Error& error) override;

    platform::Reachability* networkMonitor() const { return m_networkMonitor.get(); }
    void setRefreshDelay(std::chrono::milliseconds delay) { m_refreshDelay = delay; }

    // The handlers of the browser and of the services (main thread).
    void netServiceBrowserDidFindService(const platform::NetServicePtr& service);
    void netServiceBrowserDidRemoveService(const platform::NetServicePtr& service);
    void netServiceDidResolveAddress(const platform::NetServicePtr& service);
    void netServiceDidNotResolve(const platform::NetServicePtr& service, const QVariantMap& errorDict);
    void netServiceDidUpdateTXTRecordData(const platform::NetServicePtr& service, const QByteArray& txt);
    void networkDidChange();

private:
    void startBrowsing();
    void stopBrowsing();
    void dropService(const platform::NetServicePtr& service);
    void monitor(const platform::NetServicePtr& service);
    void stopMonitoring(const platform::NetServicePtr& service);
    void post(const QString& name, const std::shared_ptr<OCPDevice>& device, const QVariantMap& userInfo = {});

    mutable std::recursive_mutex m_mutex;
    platform::NetServiceBrowser m_netServiceBrowser;
    QList<platform::NetServicePtr> m_netServices;
    QHash<QString, std::shared_ptr<OCPDevice>> m_devices;
    bool m_running = false;
    bool m_wasRunning = false;
    std::unique_ptr<platform::Reachability> m_networkMonitor;
    std::chrono::milliseconds m_refreshDelay = kRefreshDelay;
};
