/*
 * Keeps the process-wide set of camera devices in step with network service discovery. A found
 * service is resolved; netServiceDidResolveAddress then checks its address, port and TXT record
 * and either creates a device, updates the existing device with the same service name, or drops
 * the service. Removal signals, failed connections and stopBrowsing all end in removeDevice, which
 * posts will-remove and did-remove notifications around erasing the device from m_devices.
 * m_running, m_netServices and m_devices are shared under a recursive mutex, so a locked method
 * such as start or stopBrowsing may call another that locks again. Work that begins on device
 * queues or other threads reaches the main thread through dispatchMain before it touches the
 * browser.
 */
#include "OCPDeviceManager.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "OCPConstants.h"
#include "OCPLog.h"
#include "OCPSocketDevice.h"
#include "OCPUtils.h"

#include <QTimer>

namespace {

// Function-local statics are built on first call; the slot stays empty until sharedManager fills
// it.
std::unique_ptr<OCPDeviceManager>& sharedInstance() {
    static std::unique_ptr<OCPDeviceManager> instance;
    return instance;
}

std::mutex& sharedInstanceMutex() {
    static std::mutex m;
    return m;
}

} // namespace

// Creation happens under the mutex, so two first callers get the same object; the returned pointer
// stays valid until resetSharedManagerForTesting empties the slot.
OCPDeviceManager* OCPDeviceManager::sharedManager() {
    std::lock_guard lock(sharedInstanceMutex());
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<OCPDeviceManager>();
    }
    return instance.get();
}

// The manager is moved out under the lock and destroyed when `old` goes out of scope, after the
// lock is released, so its destructor's stop of browsing and device cleanup run without the mutex
// held.
void OCPDeviceManager::resetSharedManagerForTesting() {
    std::unique_ptr<OCPDeviceManager> old;
    {
        std::lock_guard lock(sharedInstanceMutex());
        old.swap(sharedInstance());
    }
}

// A null monitor falls back to platform::Reachability::localNetwork(). The browser signals' bool
// argument is ignored. The monitor is connected before startNotifier, so its first change already
// reaches networkDidChange.
OCPDeviceManager::OCPDeviceManager(std::unique_ptr<platform::Reachability> networkMonitor, QObject* parent)
    : QObject(parent),
      m_networkMonitor(networkMonitor ? std::move(networkMonitor) : platform::Reachability::localNetwork()) {
    connect(&m_netServiceBrowser, &platform::NetServiceBrowser::serviceFound, this,
            [this](const platform::NetServicePtr& s, bool) { netServiceBrowserDidFindService(s); });
    connect(&m_netServiceBrowser, &platform::NetServiceBrowser::serviceRemoved, this,
            [this](const platform::NetServicePtr& s, bool) { netServiceBrowserDidRemoveService(s); });
    connect(m_networkMonitor.get(), &platform::Reachability::reachabilityChanged, this,
            [this](bool) { networkDidChange(); });
    m_networkMonitor->startNotifier();
}

// Stops discovery and cleans up each device still held; unlike removeDevice, no notifications are
// posted.
OCPDeviceManager::~OCPDeviceManager() {
    m_netServiceBrowser.stop();
    for (const auto& device : std::as_const(m_devices)) {
        device->cleanup();
    }
}

// Only the change from stopped to running schedules browsing. Off the main thread it is queued,
// and startBrowsing checks m_running again because a stop may come before the queued call runs.
bool OCPDeviceManager::start() {
    std::lock_guard lock(m_mutex);
    if (!m_running) {
        m_running = true;
        if (platform::isMainThread()) {
            startBrowsing();
        } else {
            platform::dispatchMain(this, [this] { startBrowsing(); });
        }
    }
    return true;
}

// m_running is cleared at once, so isRunning reports false immediately, while the browser, pending
// services and devices are torn down on the main thread.
void OCPDeviceManager::stop() {
    std::lock_guard lock(m_mutex);
    if (!m_running) {
        return;
    }
    m_running = false;
    if (platform::isMainThread()) {
        stopBrowsing();
    } else {
        platform::dispatchMain(this, [this] { stopBrowsing(); });
    }
}

void OCPDeviceManager::startBrowsing() {
    std::lock_guard lock(m_mutex);
    if (m_running) {
        m_netServiceBrowser.searchForServices(OCPBonjourServiceType, QString());
    }
}

void OCPDeviceManager::stopBrowsing() {
    std::lock_guard lock(m_mutex);
    m_netServiceBrowser.stop();
    // Each pending service is stopped and cut off from this manager, so a late resolve result
    // cannot create a device after browsing stopped.
    for (const auto& service : std::as_const(m_netServices)) {
        service->stop();
        QObject::disconnect(service.get(), nullptr, this, nullptr);
    }
    m_netServices.clear();
    // Works on a copy of the values because removeDevice erases entries from m_devices during the
    // loop.
    const auto devices = m_devices.values();
    for (const auto& device : devices) {
        removeDevice(device);
    }
}

bool OCPDeviceManager::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

// Always queued, even from the main thread. Resolved services were dropped from m_netServices, so
// after the browser restarts, the services it reports pass the duplicate check in
// netServiceBrowserDidFindService and are resolved again.
void OCPDeviceManager::refreshServices() {
    platform::dispatchMain(this, [this] {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            m_netServiceBrowser.stop();
            m_netServiceBrowser.searchForServices(OCPBonjourServiceType, QString());
        }
    });
}

// A snapshot: later additions or removals do not change the caller's list.
QList<std::shared_ptr<OCPDevice>> OCPDeviceManager::knownDevices() const {
    std::lock_guard lock(m_mutex);
    return m_devices.values();
}

void OCPDeviceManager::post(const QString& name, const std::shared_ptr<OCPDevice>& device,
                            const QVariantMap& userInfo) {
    // The notification's object is the raw pointer; the caller's shared_ptr keeps the device alive
    // while it is posted.
    platform::NotificationCenter::defaultCenter().postNotificationName(name, device.get(), userInfo);
}

void OCPDeviceManager::removeDevice(const std::shared_ptr<OCPDevice>& device) {
    if (!device) {
        return;
    }
    const std::shared_ptr<OCPDevice> keep = device; // alive across its removal
    // Order: cleanup, end of TXT monitoring, will-remove notification, erase under the lock,
    // did-remove notification. Observers of the will-remove notification still find the device in
    // knownDevices.
    keep->cleanup();
    if (const auto service = keep->netService()) {
        stopMonitoring(service);
    }
    post(OCPDeviceManagerWillRemoveDeviceNotification, keep);
    {
        std::lock_guard lock(m_mutex);
        m_devices.remove(keep->identifier());
    }
    post(OCPDeviceManagerDidRemoveDeviceNotification, keep);
}

// Matches are collected under the lock and removed afterwards, so m_devices is not changed while
// it is being iterated. Returns true when at least one device matched.
bool OCPDeviceManager::removeDevicesWithNetServiceName(const QString& name) {
    QList<std::shared_ptr<OCPDevice>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& device : std::as_const(m_devices)) {
            const auto service = device->netService();
            if (service && service->name() == name) {
                matching.append(device);
            }
        }
    }
    for (const auto& device : matching) {
        removeDevice(device);
    }
    return !matching.isEmpty();
}

// Matches by service name rather than by pointer, because a rediscovered service is a new object
// with the same name. If several devices share a name, the first in hash order is returned.
std::shared_ptr<OCPDevice> OCPDeviceManager::deviceForNetService(const platform::NetServicePtr& service) const {
    if (!service) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        const auto own = device->netService();
        if (own && own->name() == service->name()) {
            return device;
        }
    }
    return nullptr;
}

// All five keys must be present; their values are not checked here, so a record with a date that
// cannot be parsed still passes.
bool OCPDeviceManager::isValidTXTRecord(const platform::TxtDictionary& txt) {
    for (const QString& key : {kOCPTXTRecordDeviceIdentifier, kOCPTXTRecordDeviceName, kOCPTXTRecordProtocolVersion,
                               kOCPTXTRecordDeviceRemotelyUsedState, kOCPTXTRecordDate}) {
        if (!txt.contains(key)) {
            return false;
        }
    }
    return true;
}

// Removes every copy of the pointer. A dropped service is no longer pending, which lets a later
// find of the same service resolve it again.
void OCPDeviceManager::dropService(const platform::NetServicePtr& service) {
    std::lock_guard lock(m_mutex);
    m_netServices.removeAll(service);
}

// Any earlier TXT connection is cut first, so repeated calls on one service do not deliver each
// update twice. The lambda holds only a weak pointer, so the connection does not keep the service
// alive.
void OCPDeviceManager::monitor(const platform::NetServicePtr& service) {
    QObject::disconnect(service.get(), &platform::NetService::didUpdateTXTRecordData, this, nullptr);
    std::weak_ptr<platform::NetService> weak = service;
    connect(service.get(), &platform::NetService::didUpdateTXTRecordData, this, [this, weak](const QByteArray& txt) {
        if (auto s = weak.lock()) {
            netServiceDidUpdateTXTRecordData(s, txt);
        }
    });
    service->startMonitoring();
}

// Cuts all of this service's connections to the manager, including any resolve handlers, before
// its monitoring stops.
void OCPDeviceManager::stopMonitoring(const platform::NetServicePtr& service) {
    QObject::disconnect(service.get(), nullptr, this, nullptr);
    service->stopMonitoring();
}

// A service that is already pending is ignored, so duplicate find signals start only one resolve.
// The handlers hold weak pointers, and a result for a service that has already been freed is
// discarded. resolve is given kResolveTimeoutMs, 20000.
void OCPDeviceManager::netServiceBrowserDidFindService(const platform::NetServicePtr& service) {
    {
        std::lock_guard lock(m_mutex);
        if (m_netServices.contains(service)) {
            return;
        }
        m_netServices.append(service);
    }
    std::weak_ptr<platform::NetService> weak = service;
    connect(service.get(), &platform::NetService::didResolveAddress, this, [this, weak] {
        if (auto s = weak.lock()) {
            netServiceDidResolveAddress(s);
        }
    });
    connect(service.get(), &platform::NetService::didNotResolve, this, [this, weak](const QVariantMap& e) {
        if (auto s = weak.lock()) {
            netServiceDidNotResolve(s, e);
        }
    });
    service->resolve(kResolveTimeoutMs);
}

void OCPDeviceManager::netServiceBrowserDidRemoveService(const platform::NetServicePtr& service) {
    // Removes by name, so it does not matter which service object a device holds; the service is
    // then stopped and forgotten.
    removeDevicesWithNetServiceName(service->name());
    service->stop();
    dropService(service);
}

void OCPDeviceManager::netServiceDidResolveAddress(const platform::NetServicePtr& service) {
    // Resolve handlers are cut first, so a second result for the same service changes nothing.
    QObject::disconnect(service.get(), &platform::NetService::didResolveAddress, this, nullptr);
    QObject::disconnect(service.get(), &platform::NetService::didNotResolve, this, nullptr);
    QString host;
    // Takes the first IPv4 address that is not 0.0.0.0. IPv6 addresses are skipped, so a service
    // that offers only IPv6 is dropped below.
    for (const QHostAddress& a : service->addresses()) {
        bool isIPv4 = false;
        const quint32 v4 = a.toIPv4Address(&isIPv4);
        if (isIPv4 && v4 != 0) {
            host = QHostAddress(v4).toString();
            break;
        }
    }
    if (host.isEmpty() || service->port() == 0) {
        qCWarning(lcOcuport, "%s - No IP or Port.. ignoring service '%s'", Q_FUNC_INFO, qPrintable(service->name()));
        dropService(service);
        return;
    }
    const platform::TxtDictionary txt = platform::TxtRecord::dictionaryFromData(service->txtRecordData());
    if (!isValidTXTRecord(txt)) {
        qCWarning(lcOcuport, "%s - Service '%s' has an invalid TXT record", Q_FUNC_INFO, qPrintable(service->name()));
        dropService(service);
        return;
    }
    const QVariantMap properties{{OCPDevicePropertyDictionaryHostKey, host},
                                 {OCPDevicePropertyDictionaryPortKey, uint(service->port())},
                                 {OCPDevicePropertyDictionaryNetServiceKey, QVariant::fromValue(service)}};
    // An existing device is updated only when its TXT date is newer than the stored one, or the
    // stored date is invalid, or the device moved. Example: both dates read 10:15 and the host
    // changes from A to B, so moved is true and the device follows the new service. The port is
    // compared only for OCPSocketDevice; other devices are compared by host alone.
    if (const auto device = deviceForNetService(service)) {
        const QDateTime date = OCPUtils::dateFromString(QString::fromUtf8(txt.value(kOCPTXTRecordDate)));
        const QDateTime known = device->TXTRecordDate();
        // The date carries hours and hundredths of a second only: a camera that comes back
        // at a new address within the same hour must still be followed.
        const auto socketDevice = std::dynamic_pointer_cast<OCPSocketDevice>(device);
        const bool moved = host != device->host() || (socketDevice && socketDevice->port() != service->port());
        if ((date.isValid() && (!known.isValid() || date > known)) || moved) {
            if (const auto old = device->netService()) {
                stopMonitoring(old);
            }
            device->updatePropertiesWithDictionary(properties);
            monitor(service);
        }
        // Whether or not the device was updated, the service leaves the pending list; an updated
        // device holds it through its properties.
        dropService(service);
        return;
    }
    // This manager becomes the device's delegate, so connection events return through
    // deviceConnectionEstablished and deviceConnectionDidClose. QHash::insert replaces any device
    // already stored under the same identifier.
    const auto device = OCPDevice::create(host, service->port(), service);
    device->setDelegate(this);
    {
        std::lock_guard lock(m_mutex);
        m_devices.insert(device->identifier(), device);
    }
    // Monitoring starts before the add notification, and the service leaves the pending list last.
    monitor(service);
    post(OCPDeviceManagerDidAddDeviceNotification, device);
    dropService(service);
}

// Only the error code is logged. All of the service's connections are cut and the service is
// forgotten, so a later browse can try it again.
void OCPDeviceManager::netServiceDidNotResolve(const platform::NetServicePtr& service, const QVariantMap& errorDict) {
    qCWarning(lcOcuport, "%s - Could not resolve net service (%s). Error Dict: %s", Q_FUNC_INFO,
              qPrintable(service->name()),
              qPrintable(QString::number(errorDict.value(platform::NetService::ErrorCodeKey).toInt())));
    QObject::disconnect(service.get(), nullptr, this, nullptr);
    dropService(service);
}

void OCPDeviceManager::netServiceDidUpdateTXTRecordData(const platform::NetServicePtr& service,
                                                        const QByteArray& data) {
    const platform::TxtDictionary txt = platform::TxtRecord::dictionaryFromData(data);
    // A device counts as used only when the flag equals cOCPYesString. If the remote user is this
    // client, the update is ignored. A notification is posted only when the flag actually changes.
    const bool used = QString::fromUtf8(txt.value(kOCPTXTRecordDeviceRemotelyUsedState)) == cOCPYesString;
    const QString user = QString::fromUtf8(txt.value(kOCPTXTRecordDeviceRemoteUserIdentifier));
    const auto device = deviceForNetService(service);
    if (!device || user == device->clientIdentifier()) {
        return; // this computer is the one using the camera
    }
    if (device->isRemotelyUsed() != used) {
        device->setRemotelyUsed(used);
        post(OCPDeviceRemotelyUsedStateDidChangeNotification, device);
    }
}

// Called on a device queue. The post is moved to the main thread, and the captured shared_ptr
// keeps the device alive until then.
void OCPDeviceManager::deviceConnectionEstablished(const std::shared_ptr<OCPDevice>& device) {
    platform::dispatchMain(this,
                           [this, device] { post(OCPDeviceManagerDeviceConnectionEstablishedNotification, device); });
}

void OCPDeviceManager::deviceConnectionDidClose(const std::shared_ptr<OCPDevice>& device,
                                                const platform::Error& error) {
    // With a null error (a clean close), only the notification is posted. With an error, the
    // device is also removed, and after m_refreshDelay (4000 ms by default) browsing restarts, so
    // a camera that is still announced is found again.
    platform::dispatchMain(this, [this, device, error] {
        QVariantMap info;
        if (!error.isNull()) {
            info.insert(OCPDeviceManagerUserInfoErrorKey, QVariant::fromValue(error));
        }
        post(OCPDeviceManagerDeviceConnectionDidCloseNotification, device, info);
        if (!error.isNull()) {
            removeDevice(device);
            QTimer::singleShot(m_refreshDelay, this, [this] { refreshServices(); });
        }
    });
}

// m_wasRunning records that the network loss, not a caller, stopped the manager. When the network
// returns, start is called only in that case, and the flag is then cleared. A stop by a caller
// leaves the flag false, so the return of the network alone does not restart browsing.
void OCPDeviceManager::networkDidChange() {
    if (m_networkMonitor->isReachable()) {
        if (!isRunning() && m_wasRunning) {
            start();
        }
        m_wasRunning = false;
    } else if (isRunning()) {
        m_wasRunning = true;
        stop();
    }
}
