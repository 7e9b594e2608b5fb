/*
 * Tests the manual camera clock, the event record conversion, and the simulated PTP camera as a
 * transport. Most tests send commands through roundTrip, which blocks on a promise filled by the
 * completion, and read results with responseCode. The simulated camera is given storages, objects,
 * scripted behaviours, handlers or events first and then checked through its answers and its
 * recorded state. Tests on time use ManualCameraClock, so a delay passes only when the test
 * advances the clock.
 */
#include "ManualCameraClock.h"
#include "PtpDataWriter.h"
#include "SimulatedPtpCamera.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <future>
#include <thread>

using namespace platform;

namespace {

// Builds a command container with type 1 and transaction ID 0; the transport under test stamps the
// real ID.
QByteArray command(uint16_t code, QList<uint32_t> params = {}) { return PtpDataWriter::container(1, code, 0, params); }

// Sends one command and waits (in real time) for its answer.
PtpAnswer roundTrip(PtpTransport& transport, const QByteArray& block, const QByteArray& dataOut = {}) {
    std::promise<PtpAnswer> promise;
    auto future = promise.get_future();
    transport.sendCommand(block, dataOut, [&](const PtpAnswer& a) { promise.set_value(a); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return future.get();
}

// Returns 0 for an answer too short to hold a code, such as one that failed.
uint16_t responseCode(const PtpAnswer& a) {
    return a.responseBlock.size() >= 8 ? qFromLittleEndian<quint16>(a.responseBlock.constData() + 6) : 0;
}

} // namespace

TEST(ManualCameraClock, WaitEndsOnlyWhenTimeIsAdvancedPastTheDeadline) {
    ManualCameraClock clock;
    std::mutex mutex;
    std::condition_variable cv;
    auto start = clock.now();
    auto result = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        return clock.waitUntil(lock, cv, start + cameraSeconds(10), [] { return false; });
    });
    ASSERT_TRUE(clock.waitForWaiters(1));
    clock.advanceSeconds(9.9);
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.advanceSeconds(0.1);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(clock.waiterCount(), 0);
}

// The condition turns true under the same mutex and the condition variable is notified, so
// waitUntil returns true without the clock being advanced.
TEST(ManualCameraClock, ReadyConditionEndsTheWaitWithoutTime) {
    ManualCameraClock clock;
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    auto result = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        return clock.waitUntil(lock, cv, clock.now() + cameraSeconds(10), [&] { return ready; });
    });
    ASSERT_TRUE(clock.waitForWaiters(1));
    {
        std::lock_guard guard(mutex);
        ready = true;
    }
    cv.notify_all();
    EXPECT_TRUE(result.get());
}

// A 20-byte container (12-byte header plus two parameters) becomes a 16-byte record: the
// transaction ID 77 is removed, the length field is rewritten to 16, and the first parameter
// 0x1234 moves to byte 8. Input shorter than a header is returned unchanged.
TEST(PtpTransport, EventRecordDropsTheTransactionID) {
    const QByteArray container = PtpDataWriter::container(4, 0x4002, 77, QList<uint32_t>{0x1234, 5});
    const QByteArray record = PtpTransport::eventRecordFromContainer(container);
    ASSERT_EQ(record.size(), 16);
    EXPECT_EQ(qFromLittleEndian<quint32>(record.constData()), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(record.constData() + 4), 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(record.constData() + 6), 0x4002);
    EXPECT_EQ(qFromLittleEndian<quint32>(record.constData() + 8), 0x1234u);
    EXPECT_EQ(PtpTransport::eventRecordFromContainer(QByteArray("\x01\x02", 2)), QByteArray("\x01\x02", 2));

    // CaptureComplete carries no parameter: the record still holds a whole (zero) parameter.
    const QByteArray bare =
        PtpTransport::eventRecordFromContainer(PtpDataWriter::container(4, 0x400D, 9, QList<uint32_t>{}));
    ASSERT_EQ(bare.size(), 12);
    EXPECT_EQ(qFromLittleEndian<quint32>(bare.constData()), 12u);
    EXPECT_EQ(qFromLittleEndian<quint16>(bare.constData() + 6), 0x400D);
    EXPECT_EQ(qFromLittleEndian<quint32>(bare.constData() + 8), 0u);
}

// Six commands go out below, including the 5-byte block that is shorter than a header, and all six
// are recorded. Object handle 8 and storage 0x99 are not in the model, so they get codes other
// than 0x2001.
TEST(SimulatedPtpCamera, AnswersStorageAndObjectOperationsFromItsModel) {
    SimulatedPtpCamera camera(1193);
    SimulatedPtpCamera::Storage storage;
    storage.storageID = 0x00010001;
    storage.storageDescription = "SD";
    camera.addStorage(storage);
    SimulatedPtpCamera::Object object;
    object.handle = 7;
    object.storageID = 0x00010001;
    object.filename = "IMG_0001.JPG";
    object.data = "jpeg";
    camera.addObject(object);

    PtpAnswer ids = roundTrip(camera, command(0x1004));
    EXPECT_EQ(responseCode(ids), 0x2001);
    EXPECT_EQ(ids.dataIn, PtpDataWriter().u32Array({0x00010001}).data());
    // The transport stamps transaction ids; the answer carries the command's.
    EXPECT_EQ(qFromLittleEndian<quint32>(ids.commandBlock.constData() + 8), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(ids.responseBlock.constData() + 8), 1u);

    EXPECT_EQ(roundTrip(camera, command(0x1009, {7})).dataIn, QByteArray("jpeg"));
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x1009, {8}))), 0x2009);
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x1005, {0x99}))), 0x2008);
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x90C7))), 0x2005); // a Nikon operation
    EXPECT_EQ(responseCode(roundTrip(camera, QByteArray("\x05\x00\x00\x00\x01", 5))), 0x2002);
    EXPECT_EQ(camera.receivedOperationCodes().size(), 6);
}

// scriptBusy answers the first two 0x1001 commands with 0x2019; the third falls through to the
// normal answer, which has data.
TEST(SimulatedPtpCamera, ScriptedBehavioursComeFirstInOrder) {
    SimulatedPtpCamera camera(1200);
    camera.scriptBusy(0x1001, 2);
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x1001))), 0x2019);
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x1001))), 0x2019);
    PtpAnswer info = roundTrip(camera, command(0x1001));
    EXPECT_EQ(responseCode(info), 0x2001);
    EXPECT_FALSE(info.dataIn.isEmpty());

    camera.setHandler(0x90C7, [](const SimulatedPtpCamera::Command& c) {
        SimulatedPtpCamera::Answer a;
        a.parameters = {c.transactionID};
        return a;
    });
    PtpAnswer handled = roundTrip(camera, command(0x90C7));
    // The handler puts the transaction ID in the first response parameter at byte 12; this is the
    // fourth command sent, so it reads 4.
    EXPECT_EQ(qFromLittleEndian<quint32>(handled.responseBlock.constData() + 12), 4u);
}

// The answer is delayed 3 camera seconds: after 2 it is still pending, and the last second
// releases it.
TEST(SimulatedPtpCamera, DelayedAnswerWaitsForTheCameraClock) {
    auto clock = std::make_shared<ManualCameraClock>();
    SimulatedPtpCamera camera(1193, clock);
    camera.scriptDelay(0x1002, cameraSeconds(3));
    std::promise<PtpAnswer> promise;
    auto future = promise.get_future();
    camera.sendCommand(command(0x1002, {1}), {}, [&](const PtpAnswer& a) { promise.set_value(a); });
    ASSERT_TRUE(clock->waitForWaiters(1));
    clock->advanceSeconds(2);
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock->advanceSeconds(1);
    EXPECT_EQ(responseCode(future.get()), 0x2001);
}

// The camera is destroyed inside the block while the command is still unanswered; its destruction
// must complete the command with an error, or future.get would block.
TEST(SimulatedPtpCamera, UnansweredCommandsFailWhenTheCameraGoesAway) {
    std::promise<PtpAnswer> promise;
    auto future = promise.get_future();
    {
        SimulatedPtpCamera camera(1193);
        SimulatedPtpCamera::Behaviour silent;
        silent.neverAnswer = true;
        camera.script(0x1002, silent);
        camera.sendCommand(command(0x1002, {1}), {}, [&](const PtpAnswer& a) { promise.set_value(a); });
        ASSERT_TRUE(camera.waitUntilIdle());
    }
    EXPECT_FALSE(future.get().error.isNull());
}

// The event is posted before the command, so it is delivered before the answer; the list can be
// read once roundTrip returns.
TEST(SimulatedPtpCamera, EventsArriveAsRecordsInOrderWithAnswers) {
    SimulatedPtpCamera camera(1200);
    std::mutex mutex;
    QList<QByteArray> events;
    camera.setEventHandler([&](const QByteArray& record) {
        std::lock_guard guard(mutex);
        events.append(record);
    });
    camera.postEvent(0xC101, {0x42});
    roundTrip(camera, command(0x1002, {1})); // answered after the event was delivered
    std::lock_guard guard(mutex);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(events[0].constData() + 6), 0xC101);
    EXPECT_EQ(qFromLittleEndian<quint32>(events[0].constData() + 8), 0x42u);
}

// The two mode commands store their parameter in the camera's state. The 12-byte data for 0x9110
// is a size of 12, property 0xD11C and value 4, which sets the property; cut to 10 bytes, it is
// answered with 0x201D.
TEST(SimulatedPtpCamera, CanonTetheringOperationsChangeItsState) {
    SimulatedPtpCamera camera(1193);
    roundTrip(camera, command(0x9114, {1}));
    roundTrip(camera, command(0x9115, {2}));
    EXPECT_EQ(camera.canonRemoteMode(), 1u);
    EXPECT_EQ(camera.canonEventMode(), 2u);
    const QByteArray pair = PtpDataWriter().u32(12).u32(0xD11C).u32(4).data();
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x9110), pair)), 0x2001);
    EXPECT_EQ(camera.property(0xD11C), PtpDataWriter().u32(4).data());
    EXPECT_EQ(responseCode(roundTrip(camera, command(0x9110), pair.left(10))), 0x201D);
}
