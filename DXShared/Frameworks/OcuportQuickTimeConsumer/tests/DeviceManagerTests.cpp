// The device manager's bookkeeping, fed with services whose resolution the test supplies.
#include "FakeCamera.h"
#include "OCPDeviceManager.h"
#include "OCPSocketDevice.h"
#include "OCPTestSupport.h"
#include "OCPUtils.h"
#include "OcuportError.h"
#include "Reachability.h"

#include <gtest/gtest.h>

using namespace ocptest;
using platform::NetService;
using platform::NetServicePtr;

namespace {

// A fixed UTC time used as the TXT date. Expected dates below go through the same
// stringFromDate/dateFromString round trip, so comparisons hold whatever precision the string form
// keeps.
const QDateTime kMorning(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC);

NetServicePtr service(const QString& name, const QString& address, quint16 port, const platform::TxtDictionary& txt) {
    auto s = NetService::create(name, "_dxcam._tcp.", "local.", 1);
    QList<QHostAddress> addresses{QHostAddress(QHostAddress::AnyIPv4), QHostAddress("fe80::1")};
    if (!address.isEmpty()) {
        addresses.append(QHostAddress(address));
    }
    s->setResolved("camera.local.", port, addresses, platform::TxtRecord::dataFromDictionary(txt));
    return s;
}

// A full TXT dictionary from the fake camera for the given date; the name defaults to "Kitchen".
platform::TxtDictionary txt(const QDateTime& date, const QString& name = "Kitchen") {
    FakeCameraOptions o;
    o.name = name;
    return FakeCamera::txtRecord(o, date);
}

// The manager owns the Reachability monitor. network keeps a raw pointer to it so tests can switch
// reachability; that pointer is valid only while manager lives. notes is built before the
// constructor body runs, so it is already listening when the manager is created.
struct Fixture {
    Fixture() {
        auto monitor = std::make_unique<platform::Reachability>(true);
        network = monitor.get();
        manager = std::make_unique<OCPDeviceManager>(std::move(monitor));
    }
    platform::Reachability* network = nullptr;
    std::unique_ptr<OCPDeviceManager> manager;
    NotificationRecorder notes{{OCPDeviceManagerDidAddDeviceNotification, OCPDeviceManagerWillRemoveDeviceNotification,
                                OCPDeviceManagerDidRemoveDeviceNotification,
                                OCPDeviceManagerDeviceConnectionDidCloseNotification,
                                OCPDeviceRemotelyUsedStateDidChangeNotification}};
};

} // namespace

// One resolved service gives exactly one device and one DidAdd notification, and that
// notification's object is the device.
TEST(OCPDeviceManager, MakesOneDevicePerValidCamera) {
    Fixture f;
    f.manager->netServiceDidResolveAddress(service("Kitchen", "192.168.1.20", 5000, txt(kMorning)));
    ASSERT_EQ(f.manager->knownDevices().size(), 1);
    const auto device = f.manager->knownDevices()[0];
    EXPECT_EQ(device->host(), "192.168.1.20") << "0.0.0.0 and IPv6 entries are passed over";
    EXPECT_EQ(std::dynamic_pointer_cast<OCPSocketDevice>(device)->port(), 5000);
    EXPECT_EQ(device->deviceName(), "Kitchen");
    EXPECT_EQ(device->displayName(), "Kitchen (192.168.1.20)");
    EXPECT_EQ(device->deviceIdentifier(), "FAKE-CAMERA-0001");
    EXPECT_EQ(device->deviceBundleShortVersion(), "1.4.1");
    EXPECT_TRUE(device->isCompatible());
    EXPECT_EQ(device->TXTRecordDate(), OCPUtils::dateFromString(OCPUtils::stringFromDate(kMorning)));
    EXPECT_EQ(device->identifier(), device->clientIdentifier());
    EXPECT_EQ(f.notes.names(), QStringList{OCPDeviceManagerDidAddDeviceNotification});
    EXPECT_EQ(f.notes.all()[0].object, device.get());
}

TEST(OCPDeviceManager, RefusesServicesWithoutAddressPortOrFullTXTRecord) {
    platform::TxtDictionary noDate = txt(kMorning);
    // With "Date" missing, the TXT record is no longer complete and the service must be refused.
    noDate.remove("Date");
    struct Case {
        const char* what;
        NetServicePtr service;
    };
    const QList<Case> cases{
        {"no Date", service("A", "10.0.0.2", 5000, noDate)},
        {"no IPv4 address", service("B", "", 5000, txt(kMorning))},
        {"no port", service("C", "10.0.0.2", 0, txt(kMorning))},
    };
    // A fresh Fixture for each case, so one refusal cannot hide behind a device an earlier case
    // added.
    for (const Case& c : cases) {
        Fixture f;
        f.manager->netServiceDidResolveAddress(c.service);
        EXPECT_TRUE(f.manager->knownDevices().isEmpty()) << c.what;
        EXPECT_TRUE(f.notes.names().isEmpty()) << c.what;
    }
}

// The same camera announced twice keeps one device object and follows the newest host and port. An
// older date at an unchanged address leaves the stored date. With a new address, the announced
// date is taken even when it reads older.
TEST(OCPDeviceManager, FollowsACameraThatComesBack) {
    struct Case {
        const char* what;
        QDateTime date;
        QString address;
        quint16 port;
        QString expectedHost;
        quint16 expectedPort;
        QDateTime expectedDate;
    };
    const QList<Case> cases{
        {"same date, same address", kMorning, "10.0.0.2", 5000, "10.0.0.2", 5000, kMorning},
        {"older date, same address", kMorning.addSecs(-7200), "10.0.0.2", 5000, "10.0.0.2", 5000, kMorning},
        {"later date, new address", kMorning.addSecs(3600), "10.0.0.9", 6000, "10.0.0.9", 6000, kMorning.addSecs(3600)},
        // The date's grain is an hour: a new address within it must still be followed, and so
        // must one announced with a date that reads older.
        {"same date, new port", kMorning.addSecs(600), "10.0.0.2", 6001, "10.0.0.2", 6001, kMorning},
        {"same date, new address", kMorning, "10.0.0.7", 5000, "10.0.0.7", 5000, kMorning},
        {"older date, new address", kMorning.addSecs(-7200), "10.0.0.9", 6000, "10.0.0.9", 6000,
         kMorning.addSecs(-7200)},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.manager->netServiceDidResolveAddress(service("Kitchen", "10.0.0.2", 5000, txt(kMorning)));
        const auto first = f.manager->knownDevices().value(0);
        ASSERT_TRUE(first) << c.what;
        f.manager->netServiceDidResolveAddress(service("Kitchen", c.address, c.port, txt(c.date)));
        ASSERT_EQ(f.manager->knownDevices().size(), 1) << c.what;
        EXPECT_EQ(f.manager->knownDevices()[0], first) << c.what << ": the same device object";
        EXPECT_EQ(first->host(), c.expectedHost) << c.what;
        EXPECT_EQ(std::dynamic_pointer_cast<OCPSocketDevice>(first)->port(), c.expectedPort) << c.what;
        EXPECT_EQ(first->TXTRecordDate(), OCPUtils::dateFromString(OCPUtils::stringFromDate(c.expectedDate))) << c.what;
        EXPECT_EQ(f.notes.count(OCPDeviceManagerDidAddDeviceNotification), 1) << c.what;
    }
}

// Use by this computer's own clientIdentifier does not count as remote use; use by any other
// identifier does. The change notification is posted only when the state flips.
TEST(OCPDeviceManager, TXTChangesMarkRemoteUseByOthersOnly) {
    Fixture f;
    const auto s = service("Kitchen", "10.0.0.2", 5000, txt(kMorning));
    f.manager->netServiceDidResolveAddress(s);
    const auto device = f.manager->knownDevices()[0];
    FakeCameraOptions o;
    o.name = "Kitchen";
    auto update = [&](bool used, const QString& user) {
        f.manager->netServiceDidUpdateTXTRecordData(
            s, platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(o, kMorning, used, user)));
    };
    update(true, device->clientIdentifier()); // this computer uses it
    EXPECT_FALSE(device->isRemotelyUsed());
    update(true, "SOMEONE-ELSE");
    EXPECT_TRUE(device->isRemotelyUsed());
    // A repeat of the same state posts nothing, so false→true→false gives exactly the two
    // notifications counted below.
    update(true, "SOMEONE-ELSE");
    update(false, {});
    EXPECT_FALSE(device->isRemotelyUsed());
    EXPECT_EQ(f.notes.count(OCPDeviceRemotelyUsedStateDidChangeNotification), 2);
}

// Losing the network stops browsing and removes each device with a Will/Did pair. Its return
// restarts browsing, but only when the manager was running and was not stopped explicitly.
TEST(OCPDeviceManager, NetworkLossRemovesDevicesAndItsReturnResumesBrowsing) {
    Fixture f;
    f.manager->start();
    f.manager->netServiceDidResolveAddress(service("A", "10.0.0.2", 5000, txt(kMorning, "A")));
    f.manager->netServiceDidResolveAddress(service("B", "10.0.0.3", 5000, txt(kMorning, "B")));
    ASSERT_EQ(f.manager->knownDevices().size(), 2);
    f.network->setReachable(false);
    EXPECT_FALSE(f.manager->isRunning());
    EXPECT_TRUE(f.manager->knownDevices().isEmpty());
    EXPECT_EQ(f.notes.count(OCPDeviceManagerWillRemoveDeviceNotification), 2);
    EXPECT_EQ(f.notes.count(OCPDeviceManagerDidRemoveDeviceNotification), 2);
    f.network->setReachable(true);
    EXPECT_TRUE(f.manager->isRunning());

    // After an explicit stop, the network's return does not start browsing.
    f.manager->stop();
    f.network->setReachable(false);
    f.network->setReachable(true);
    EXPECT_FALSE(f.manager->isRunning());
}

TEST(OCPDeviceManager, AFailedConnectionRemovesItsDeviceACleanCloseDoesNot) {
    Fixture f;
    f.manager->setRefreshDelay(std::chrono::milliseconds(10));
    f.manager->netServiceDidResolveAddress(service("A", "10.0.0.2", 5000, txt(kMorning, "A")));
    const auto device = f.manager->knownDevices()[0];
    // A null Error means a clean close: the notification has empty userInfo and the device stays
    // known.
    f.manager->deviceConnectionDidClose(device, platform::Error());
    ASSERT_TRUE(waitUntil([&] { return f.notes.count(OCPDeviceManagerDeviceConnectionDidCloseNotification) == 1; }));
    EXPECT_TRUE(f.notes.all().last().userInfo.isEmpty());
    EXPECT_EQ(f.manager->knownDevices().size(), 1);

    // A close with an error puts that error under "Error" in userInfo, drops the device and leaves
    // it cleaning up.
    f.manager->deviceConnectionDidClose(device, OcuportError::ocuportErrorWithCode(OcuportErrorClosedByRemoteSide));
    ASSERT_TRUE(waitUntil([&] { return f.notes.count(OCPDeviceManagerDeviceConnectionDidCloseNotification) == 2; }));
    const auto close = f.notes.all()[f.notes.names().lastIndexOf(OCPDeviceManagerDeviceConnectionDidCloseNotification)];
    EXPECT_EQ(close.userInfo.value("Error").value<platform::Error>().code(), OcuportErrorClosedByRemoteSide);
    EXPECT_TRUE(f.manager->knownDevices().isEmpty());
    EXPECT_TRUE(device->isCleaningUp());
}

// sharedManager returns one instance. start returns true again when it is already running. The
// reset at the end keeps this shared state out of other tests.
TEST(OCPDeviceManager, SharedManagerIsOneAndStartsOnce) {
    OCPDeviceManager* a = OCPDeviceManager::sharedManager();
    EXPECT_EQ(a, OCPDeviceManager::sharedManager());
    EXPECT_FALSE(a->isRunning());
    EXPECT_TRUE(a->start());
    EXPECT_TRUE(a->start());
    EXPECT_TRUE(a->isRunning());
    OCPDeviceManager::resetSharedManagerForTesting();
}
