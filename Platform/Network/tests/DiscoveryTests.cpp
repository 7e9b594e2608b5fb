// Service discovery against a real avahi-daemon on loopback, inside private namespaces.
#include "AvahiSandbox.h"
#include "LocalNetworkReachability.h"
#include "NetService.h"
#include "NetServiceBrowser.h"
#include "NetServicePublisher.h"
#include "TxtRecord.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

using namespace platform;

namespace {

// Same pump as the socket tests, but in 20 ms slices with a 10 s default, because the daemon
// answers more slowly.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

const QString kType = QStringLiteral("_dxcam._tcp");

} // namespace

TEST(AvahiDiscovery, BrowsesResolvesFollowsTxtChangesAndSeesRemoval) {
    FW_AVAHI_SANDBOX(sandbox);

    // Only loopback exists in the sandbox: the local network is out of reach.
    EXPECT_FALSE(LocalNetworkReachability::localNetworkIsReachable());

    NetServicePublisher publisher;
    QString registeredName;
    QObject::connect(&publisher, &NetServicePublisher::didPublish, [&](const QString& name) { registeredName = name; });
    const TxtDictionary firstTxt{{"DeviceName", "Kitchen camera"}, {"RemotelyUsedState", "NO"}};
    // An empty domain publishes in the default domain on port 5555.
    ASSERT_TRUE(publisher.publish("Kitchen camera", kType, QString(), 5555, TxtRecord::dataFromDictionary(firstTxt)));
    ASSERT_TRUE(waitUntil([&] { return !registeredName.isEmpty(); }));
    EXPECT_EQ(registeredName, "Kitchen camera");

    NetServiceBrowser browser;
    NetServicePtr found;
    NetServicePtr removed;
    QObject::connect(&browser, &NetServiceBrowser::serviceFound, [&](const NetServicePtr& s, bool) { found = s; });
    QObject::connect(&browser, &NetServiceBrowser::serviceRemoved, [&](const NetServicePtr& s, bool) { removed = s; });
    browser.searchForServices(kType, QString());
    ASSERT_TRUE(waitUntil([&] { return found != nullptr; })) << "browse found nothing";
    EXPECT_EQ(found->name(), "Kitchen camera");
    // The type reported by the browse ends with a dot, so the expected value adds one.
    EXPECT_EQ(found->type(), kType + ".");

    bool resolved = false;
    // Connected before resolve() because the result arrives as a queued signal.
    QObject::connect(found.get(), &NetService::didResolveAddress, [&] { resolved = true; });
    found->resolve(20000);
    ASSERT_TRUE(waitUntil([&] { return resolved; })) << "no resolution";
    EXPECT_EQ(found->port(), 5555);
    EXPECT_FALSE(found->hostName().isEmpty());
    // Loopback is the only interface in the sandbox, so the host resolves to 127.0.0.1.
    EXPECT_TRUE(found->addresses().contains(QHostAddress(QHostAddress::LocalHost)));
    EXPECT_EQ(TxtRecord::dictionaryFromData(found->txtRecordData()), firstTxt);

    // A changed TXT record reaches a monitoring service.
    TxtDictionary latest;
    QObject::connect(found.get(), &NetService::didUpdateTXTRecordData,
                     [&](const QByteArray& txt) { latest = TxtRecord::dictionaryFromData(txt); });
    found->startMonitoring();
    const TxtDictionary secondTxt{{"DeviceName", "Kitchen camera"}, {"RemotelyUsedState", "YES"}};
    // Monitoring first reports the current record; waiting for it means the next match can only be
    // the update.
    ASSERT_TRUE(waitUntil([&] { return latest == firstTxt; })) << "no initial TXT record";
    ASSERT_TRUE(publisher.setTXTRecordData(TxtRecord::dataFromDictionary(secondTxt)));
    ASSERT_TRUE(waitUntil([&] { return latest == secondTxt; })) << "TXT change not seen";

    // Withdrawing the service hands the same object out as removed.
    publisher.stop();
    ASSERT_TRUE(waitUntil([&] { return removed != nullptr; })) << "removal not seen";
    // The browser keys its services, so the removal carries the very object that was found.
    EXPECT_EQ(removed, found);
}

TEST(AvahiDiscovery, ResolvingAVanishedServiceReportsFailure) {
    FW_AVAHI_SANDBOX(sandbox);

    // Never published, so a resolve can only time out.
    auto ghost = NetService::create("Nobody", kType, "local.", 0);
    QVariantMap error;
    bool failed = false;
    QObject::connect(ghost.get(), &NetService::didNotResolve, [&](const QVariantMap& e) {
        error = e;
        failed = true;
    });
    // A 300 ms time-out with a 5 s wait; the failure's dictionary carries ErrorTimeout under
    // ErrorCodeKey.
    ghost->resolve(300);
    ASSERT_TRUE(waitUntil([&] { return failed; }, 5000));
    EXPECT_EQ(error.value(NetService::ErrorCodeKey).toInt(), NetService::ErrorTimeout);
}
