// The device manager against a real avahi-daemon on loopback (private namespaces): a fake
// camera announces itself, is found, connected, changes its TXT record and goes away.
#include "AvahiSandbox.h"
#include "FakeCamera.h"
#include "FakePictures.h"
#include "NetServicePublisher.h"
#include "OCPConstants.h"
#include "OCPDeviceManager.h"
#include "OCPTestSupport.h"
#include "Reachability.h"

#include <gtest/gtest.h>

using namespace ocptest;

// The camera offers three previews, and their frames are numbered from 0, so frame 2 is the last
// one. The device should be found through the sandboxed daemon and connect. When the TXT record
// changes, the same device should be marked as used elsewhere. Once the service is withdrawn, the
// device should be removed.
TEST(OcuportDiscovery, FindsConnectsFollowsAndLosesAnAnnouncedCamera) {
    FW_AVAHI_SANDBOX(sandbox);

    FakeCameraOptions options;
    options.name = "Studio camera";
    options.previewCount = 3;
    FakeCamera camera(options);
    ASSERT_TRUE(camera.listen(QHostAddress::AnyIPv4));
    platform::NetServicePublisher publisher;
    // The TXT record is republished later with this same timestamp. That way the only changes are
    // the in-use flag and the other client's identifier.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(publisher.publish(options.name, OCPBonjourServiceType, QString(), camera.port(),
                                  platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(options, date))));

    // The recorder subscribes before the manager starts, so the first add notification can't be
    // missed.
    NotificationRecorder notes({OCPDeviceManagerDidAddDeviceNotification, OCPDeviceManagerWillRemoveDeviceNotification,
                                OCPDeviceManagerDidRemoveDeviceNotification,
                                OCPDeviceManagerDeviceConnectionEstablishedNotification,
                                OCPDeviceRemotelyUsedStateDidChangeNotification});
    OCPDeviceManager manager(std::make_unique<platform::Reachability>(true));
    EXPECT_TRUE(manager.start());
    // Avahi browsing and resolving can take several seconds, which is why this wait is long.
    // Waiting for exactly one device would also catch a camera that was added twice.
    ASSERT_TRUE(waitUntil([&] { return manager.knownDevices().size() == 1; }, 15000)) << "camera not found";
    const auto device = manager.knownDevices()[0];
    EXPECT_EQ(device->deviceName(), "Studio camera");
    EXPECT_EQ(device->host(), "127.0.0.1");
    EXPECT_EQ(device->displayName(), "Studio camera (127.0.0.1)");
    EXPECT_TRUE(device->isCompatible());

    RecordingClient client;
    // The client is registered before connecting, so the first previews already reach it.
    device->becomeVideoTarget(&client);
    ASSERT_TRUE(device->connectWithError());
    ASSERT_TRUE(waitUntil([&] { return notes.count(OCPDeviceManagerDeviceConnectionEstablishedNotification) == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        const auto p = client.previews();
        return !p.isEmpty() && FakePictures::frameNumber(*p.last().image) == 2;
    }));

    // Another client takes the camera: its TXT record says so.
    ASSERT_TRUE(publisher.setTXTRecordData(
        platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(options, date, true, "OTHER-CLIENT"))));
    // A changed TXT record should give exactly one remotely-used notification for the device that
    // already exists.
    ASSERT_TRUE(waitUntil([&] { return notes.count(OCPDeviceRemotelyUsedStateDidChangeNotification) == 1; }, 10000));
    EXPECT_TRUE(device->isRemotelyUsed());

    // The camera withdraws its service: the device goes.
    publisher.stop();
    ASSERT_TRUE(waitUntil([&] { return manager.knownDevices().isEmpty(); }, 10000));
    EXPECT_EQ(notes.count(OCPDeviceManagerWillRemoveDeviceNotification), 1);
    EXPECT_EQ(notes.count(OCPDeviceManagerDidRemoveDeviceNotification), 1);
    // The add count is still 1 after the TXT change. The change updated the known device; it did
    // not add it again.
    EXPECT_EQ(notes.count(OCPDeviceManagerDidAddDeviceNotification), 1);
    // The client is a local that dies at the end of the test, so it is detached from the device
    // still held here.
    device->discontinueBeingVideoTarget(&client);
}
