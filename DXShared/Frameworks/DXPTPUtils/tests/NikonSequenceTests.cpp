/*
 * Exercises the Nikon sequences and the default sequence factory against a simulated PTP camera
 * with a controllable clock. It covers the ready wait, event polling, capture, buffer cleanup,
 * autofocus-drive property handling and live view. Sequences that pause run on a worker thread
 * through onWorker, while driveClockUntilReady steps the fake clock until the worker finishes, so
 * timeouts of seconds end at once. Sequences that never pause run directly on the test thread.
 * Results are read from the std::any a sequence returns and from the operation codes, parameters
 * and data the camera received, in order.
 */
#include "ConsoleCapture.h"
#include "DXGeneralMotionJPEGFrame.h"
#include "DXPTPLiveViewFrameGrabber.h"
#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPSequenceNikonCapture.h"
#include "DXPTPSequenceNikonCleanup.h"
#include "DXPTPSequenceNikonGetLiveImage.h"
#include "DXPTPSequenceNikonIsAFDriveEnabled.h"
#include "DXPTPSequenceNikonLiveViewDisable.h"
#include "DXPTPSequenceNikonLiveViewEnable.h"
#include "DXPTPSequenceNikonSetPropAFDrive.h"
#include "SequenceTestSupport.h"

#include <gtest/gtest.h>

using platform::Error;
using platform::SimulatedPtpCamera;

namespace {

constexpr uint16_t kReady = 0x90C8;
constexpr uint16_t kGetEvent = 0x90C7;

// Builds a stored picture on storage 0x00010001 with parent 0. Names ending in NEF get format
// 0x3000 and all others 0x3801.
SimulatedPtpCamera::Object picture(uint32_t handle, const QString& name, const QByteArray& data) {
    SimulatedPtpCamera::Object o;
    o.handle = handle;
    o.storageID = 0x00010001;
    o.parentObject = 0;
    o.objectFormat = name.endsWith("NEF") ? 0x3000 : 0x3801;
    o.filename = name;
    o.data = data;
    return o;
}

template <typename T>
std::unique_ptr<T> nikon(SimulatedCameraFixture& fx) {
    auto sequence = DXPTPSequence::sequence<T>();
    sequence->setClock(fx.clock);
    sequence->setDeviceInfo(fx.deviceInfo());
    return sequence;
}

int countOf(const QList<uint16_t>& codes, uint16_t code) { return int(codes.count(code)); }

// The commands after the device-info read the fixture makes.
QList<SimulatedPtpCamera::Command> commandsOf(const SimulatedCameraFixture& fx, uint16_t code) {
    // Commands keep the order the camera received them in, so lists built from them show the order
    // of requests.
    QList<SimulatedPtpCamera::Command> found;
    for (const auto& c : fx.camera.receivedCommands()) {
        if (c.operationCode == code) {
            found.append(c);
        }
    }
    return found;
}

} // namespace

TEST(DXPTPSequenceNikon, ReadyWaitRidesOutBusyAnswers) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonLiveViewDisable>(fx);
    // Three busy answers come before the ready one, so four ready queries are sent. The clock is
    // advanced in steps of kReadyPause until the worker returns.
    fx.camera.scriptBusy(kReady, 3);
    const auto start = fx.clock->now();
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        return sequence->waitUntilDeviceIsReady(&fx.camera, &error) && error.isNull();
    });
    ASSERT_TRUE(driveClockUntilReady(fx, run, DXPTPSequenceNikon::kReadyPause));
    EXPECT_TRUE(run.get());
    EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), kReady), 4);
    // Elapsed time on the fake clock; the 1e-9 allows for rounding in the summed steps.
    const double waited = std::chrono::duration<double>(fx.clock->now() - start).count();
    EXPECT_GE(waited, 0.3 - 1e-9) << "three pauses of 0.1 s";
}

TEST(DXPTPSequenceNikon, ReadyWaitGivesUpAfterTenSeconds) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonLiveViewDisable>(fx);
    // 200 busy answers outlast the wait. The clock is stepped 0.5 s at a time until the wait gives
    // up with DXPTPSequenceErrorTimeout, logged once as TIMEOUT and once as an error.
    fx.camera.scriptBusy(kReady, 200);
    ConsoleCapture console;
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        const bool ready = sequence->waitUntilDeviceIsReady(&fx.camera, &error);
        return std::make_pair(ready, error);
    });
    ASSERT_TRUE(driveClockUntilReady(fx, run, 0.5));
    auto [ready, error] = run.get();
    EXPECT_FALSE(ready);
    EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout);
    EXPECT_EQ(console.count("TIMEOUT"), 1);
    EXPECT_EQ(console.count("==> ERROR: "), 1);
}

TEST(DXPTPSequenceNikon, ReadyWaitStopsOnARefusal) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonLiveViewDisable>(fx);
    // A refusal ends the wait after one query and no pause, so this runs on the test thread
    // without driving the clock.
    fx.camera.scriptResponse(kReady, 0x2002);
    Error error;
    EXPECT_FALSE(sequence->waitUntilDeviceIsReady(&fx.camera, &error));
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCameraNotReady);
    EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), kReady), 1);
}

TEST(DXPTPSequenceNikon, PollKeepsOtherEventsForLaterPolls) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonCapture>(fx);
    // 0xC102 is queued ahead of 0xC101. Polling for 0xC101 returns it with parameter 0x42 and
    // keeps the other event in eventMap for later polls.
    fx.camera.queueNikonEvent(0xC102, 0);
    fx.camera.queueNikonEvent(0xC101, 0x42);
    Error error;
    auto added = sequence->pollDevice(&fx.camera, 0xC101, &error);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->eventParameter(), 0x42u);
    ASSERT_EQ(sequence->eventMap().size(), 1);
    // The pending capture-complete event is found after the next answer, which brings nothing new.
    auto complete = sequence->pollDevice(&fx.camera, 0xC102, &error);
    ASSERT_TRUE(complete);
    EXPECT_TRUE(error.isNull());
    // Two event queries in all: the second poll asks once, then takes 0xC102 from the map and
    // removes it.
    EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), kGetEvent), 2);
    EXPECT_TRUE(sequence->eventMap().isEmpty());
}

TEST(DXPTPSequenceNikon, CancelledPollStopsAtOnceAndPausesBetweenPolls) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonCapture>(fx);
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        auto event = sequence->pollDevice(&fx.camera, 0xC101, &error);
        return std::make_pair(event, error);
    });
    // While the clock stands still the poll waits in its pause: one question, no spinning.
    ASSERT_TRUE(fx.camera.waitForCommands(2));
    ASSERT_TRUE(fx.camera.waitUntilIdle());
    ASSERT_TRUE(fx.clock->waitForWaiters(1));
    EXPECT_TRUE(stillRunning(run));
    EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), kGetEvent), 1);
    // Advancing by one pause lets exactly one more query through before the cancel.
    fx.clock->advanceSeconds(DXPTPSequenceNikon::kPollPause);
    ASSERT_TRUE(fx.camera.waitForCommands(3));

    // cancel must end the poll from inside its pause, so no more than three event queries are ever
    // sent.
    sequence->cancel();
    ASSERT_TRUE(finishesSoon(run)) << "a cancelled poll must not go on until its deadline";
    auto [event, error] = run.get();
    EXPECT_FALSE(event);
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCancelled);
    EXPECT_LE(countOf(fx.camera.receivedOperationCodes(), kGetEvent), 3);
}

TEST(DXPTPSequenceNikon, PollTimesOut) {
    SimulatedCameraFixture fx(1200);
    auto sequence = nikon<DXPTPSequenceNikonCapture>(fx);
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        // The overload with a 0.2 s timeout. Driving the clock in kPollPause steps ends it with
        // DXPTPSequenceErrorTimeout.
        auto event = sequence->pollDevice(&fx.camera, 0xC101, 0.2, &error);
        return std::make_pair(event, error);
    });
    ASSERT_TRUE(driveClockUntilReady(fx, run, DXPTPSequenceNikon::kPollPause));
    auto [event, error] = run.get();
    EXPECT_FALSE(event);
    EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout);
    // 0.2 s with a pause of 0.05 s between polls: a handful of questions, not thousands.
    EXPECT_LE(countOf(fx.camera.receivedOperationCodes(), kGetEvent), 6);
}

TEST(DXPTPSequenceNikonCapture, AutofocusCaptureDownloadsThePicture) {
    SimulatedCameraFixture fx(1200);
    auto capture = nikon<DXPTPSequenceNikonCapture>(fx);
    // With AF drive on, the capture logs its AF path once, sends 0x90C1 and 0x90CB once each, and
    // never sends 0x90C0. Three busy ready answers make the worker pause three times.
    capture->setIsAFDriveOn(true);
    fx.camera.setCaptureObjects({picture(0x11, "DSC_0001.JPG", "jpeg bytes")});
    fx.camera.scriptBusy(kReady, 3);
    ConsoleCapture console;
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        auto result = capture->executeWithDevice(&fx.camera, &error);
        return std::make_pair(result, error);
    });
    ASSERT_TRUE(driveClockUntilReady(fx, run, DXPTPSequenceNikon::kReadyPause));
    auto [result, error] = run.get();
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    // The result is a DXPTPObject holding the downloaded bytes and the object info of the picture.
    auto object = std::any_cast<std::shared_ptr<DXPTPObject>>(result);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->data(), "jpeg bytes");
    EXPECT_EQ(object->info()->filename(), "DSC_0001.JPG");
    EXPECT_EQ(console.count("Capturing with AF-Drive"), 1);
    const QList<uint16_t> codes = fx.camera.receivedOperationCodes();
    EXPECT_EQ(countOf(codes, 0x90C1), 1);
    EXPECT_EQ(countOf(codes, 0x90CB), 1);
    EXPECT_EQ(countOf(codes, 0x90C0), 0);
}

TEST(DXPTPSequenceNikonCapture, RawPlusJpegReturnsTheSecondPicture) {
    SimulatedCameraFixture fx(1200);
    auto capture = nikon<DXPTPSequenceNikonCapture>(fx);
    capture->setIsCapturingRawJpeg(true);
    // With 0xD161 at 4 no write happens, as the manual-focus cases show. Both pictures are
    // downloaded with 0x1009 in the order the camera offers them, and the second one is returned.
    fx.camera.setProperty(0xD161, QByteArray(1, char(4)));
    fx.camera.setCaptureObjects({picture(0x21, "DSC_0002.NEF", "raw"), picture(0x22, "DSC_0002.JPG", "jpeg")});
    Error error;
    auto object = std::any_cast<std::shared_ptr<DXPTPObject>>(capture->executeWithDevice(&fx.camera, &error));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->data(), "jpeg");
    QList<uint32_t> downloaded;
    for (const auto& c : commandsOf(fx, 0x1009)) {
        downloaded.append(c.parameter(0));
    }
    EXPECT_EQ(downloaded, (QList<uint32_t>{0x21, 0x22}));
}

TEST(DXPTPSequenceNikonCapture, ManualFocusSwitchesAutofocusOffForTheReleaseOnly) {
    struct Case {
        char mode;
        QList<QByteArray> writes;
    };
    // With 0xD161 at 1 the capture writes 4 and then 1 back, each as a two-byte little-endian
    // value; at 4 nothing is written. In both cases exactly one 0x90C0 goes out, with parameter
    // 0xFFFFFFFF.
    const Case cases[] = {
        {1, {QByteArray("\x04\x00", 2), QByteArray("\x01\x00", 2)}},
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        SimulatedCameraFixture fx(1200);
        auto capture = nikon<DXPTPSequenceNikonCapture>(fx);
        fx.camera.setProperty(0xD161, QByteArray(1, c.mode));
        fx.camera.setCaptureObjects({picture(0x31, "DSC_0003.JPG", "jpeg")});
        Error error;
        auto result = capture->executeWithDevice(&fx.camera, &error);
        EXPECT_TRUE(result.has_value());
        QList<QByteArray> writes;
        for (const auto& command : commandsOf(fx, 0x1016)) {
            EXPECT_EQ(command.parameter(0), 0xD161u);
            writes.append(command.dataOut);
        }
        EXPECT_EQ(writes, c.writes);
        ASSERT_EQ(commandsOf(fx, 0x90C0).size(), 1);
        EXPECT_EQ(commandsOf(fx, 0x90C0)[0].parameter(0), 0xFFFFFFFFu);
    }
}

TEST(DXPTPSequenceNikonCapture, APictureThatNeverComesFailsWithTheTimeOut) {
    SimulatedCameraFixture fx(1200);
    auto capture = nikon<DXPTPSequenceNikonCapture>(fx);
    // No capture objects are set, so no picture ever appears. The capture ends with no result and
    // DXPTPSequenceErrorTimeout.
    capture->setIsAFDriveOn(true);
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        auto result = capture->executeWithDevice(&fx.camera, &error);
        return std::make_pair(result.has_value(), error);
    });
    ASSERT_TRUE(driveClockUntilReady(fx, run, 0.5));
    auto [hasResult, error] = run.get();
    EXPECT_FALSE(hasResult);
    EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout);
}

TEST(DXPTPSequenceNikonCleanup, DrainsBufferedPicturesAndReturnsWhenEmpty) {
    {
        // An empty buffer gives one 0x9202 and no download. The cleanup still returns a result,
        // and the poll's timeout error stays with the caller.
        SimulatedCameraFixture fx(1200);
        auto cleanup = nikon<DXPTPSequenceNikonCleanup>(fx);
        auto run = SimulatedCameraFixture::onWorker([&] {
            Error error;
            auto result = cleanup->executeWithDevice(&fx.camera, &error);
            return std::make_pair(result.has_value(), error);
        });
        ASSERT_TRUE(driveClockUntilReady(fx, run, DXPTPSequenceNikon::kPollPause));
        auto [hasResult, error] = run.get();
        EXPECT_TRUE(hasResult);
        EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout) << "the empty buffer's poll time-out stays with the caller";
        EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), 0x9202), 1);
        EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), 0x1009), 0);
    }
    {
        SimulatedCameraFixture fx(1200);
        // A buffered picture plus its two events: the cleanup downloads handle 0x41 exactly once
        // and finishes with no error.
        fx.camera.addObject(picture(0x41, "DSC_0004.JPG", "left behind"));
        fx.camera.queueNikonEvent(0xC101, 0x41);
        fx.camera.queueNikonEvent(0xC102, 0);
        auto cleanup = nikon<DXPTPSequenceNikonCleanup>(fx);
        Error error;
        EXPECT_TRUE(cleanup->executeWithDevice(&fx.camera, &error).has_value());
        EXPECT_TRUE(error.isNull());
        ASSERT_EQ(commandsOf(fx, 0x1009).size(), 1);
        EXPECT_EQ(commandsOf(fx, 0x1009)[0].parameter(0), 0x41u);
    }
}

TEST(DXPTPSequenceNikonAFDrive, QueryAndSetting) {
    SimulatedCameraFixture fx(1200);
    // 0xD161 at 1 reads as enabled, and at 4 as disabled.
    fx.camera.setProperty(0xD161, QByteArray(1, char(1)));
    Error error;
    EXPECT_TRUE(
        std::any_cast<bool>(nikon<DXPTPSequenceNikonIsAFDriveEnabled>(fx)->executeWithDevice(&fx.camera, &error)));
    fx.camera.setProperty(0xD161, QByteArray(1, char(4)));
    EXPECT_FALSE(
        std::any_cast<bool>(nikon<DXPTPSequenceNikonIsAFDriveEnabled>(fx)->executeWithDevice(&fx.camera, &error)));

    auto set = nikon<DXPTPSequenceNikonSetPropAFDrive>(fx);
    // true maps to 2 and false to 4. The write sends the value as two bytes, low byte first.
    set->setPropertyBoolValue(true);
    EXPECT_EQ(set->propertyValue(), 2);
    EXPECT_TRUE(set->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(fx.camera.property(0xD161), QByteArray("\x02\x00", 2));
    set->setPropertyBoolValue(false);
    EXPECT_EQ(set->propertyValue(), 4);

    // A 0x200F answer to the write still counts as success with a null error. A 0x2002 answer
    // fails with DXPTPSequenceErrorCameraNotReady.
    fx.camera.scriptResponse(0x1016, 0x200F);
    EXPECT_TRUE(set->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_TRUE(error.isNull());
    fx.camera.scriptResponse(0x1016, 0x2002);
    EXPECT_FALSE(set->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCameraNotReady);
}

TEST(DXPTPSequenceNikonLiveView, OnImageAndOff) {
    SimulatedCameraFixture fx(1200);
    // FF D8 is the JPEG start-of-image marker, so the frame is read as JPEG. Its header range must
    // be kNikonLiveViewHeader bytes long.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(20, 'x');
    fx.camera.setLiveViewFrame(jpeg);
    auto enable = nikon<DXPTPSequenceNikonLiveViewEnable>(fx);
    enable->setIsAFDriveOn(true);
    ConsoleCapture console;
    Error error;
    // Enabling returns a Nikon grabber that is not yet running, with live view on and AF drive set
    // once (one 0x90C1). The re-enable sequence the grabber keeps has AF drive off.
    auto grabber =
        std::any_cast<std::shared_ptr<DXPTPLiveViewFrameGrabber>>(enable->executeWithDevice(&fx.camera, &error));
    ASSERT_TRUE(grabber);
    EXPECT_TRUE(dynamic_cast<DXPTPNikonLiveViewFrameGrabber*>(grabber.get()));
    EXPECT_FALSE(grabber->isRunning());
    EXPECT_TRUE(fx.camera.isLiveViewOn());
    EXPECT_EQ(console.count("Enable Life preview and AF-Drive=YES"), 1);
    EXPECT_EQ(countOf(fx.camera.receivedOperationCodes(), 0x90C1), 1);
    auto reenable = std::dynamic_pointer_cast<DXPTPSequenceNikonLiveViewEnable>(grabber->sequenceLivePreview());
    ASSERT_TRUE(reenable);
    EXPECT_FALSE(reenable->isAFDriveOn());

    auto frame = std::any_cast<std::shared_ptr<DXGeneralMotionJPEGFrame>>(
        grabber->sequenceGetImage()->executeWithDevice(&fx.camera, &error));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frameJPEGData(), jpeg);
    EXPECT_EQ(frame->motionJPEGHeaderRange().length, SimulatedPtpCamera::kNikonLiveViewHeader);

    EXPECT_TRUE(nikon<DXPTPSequenceNikonLiveViewDisable>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_FALSE(fx.camera.isLiveViewOn());

    // With live view off the camera answers 0xA00B twice: live previews have timed out.
    auto image = nikon<DXPTPSequenceNikonGetLiveImage>(fx);
    // The failure has code 9002, its own description and no underlying error in userInfo.
    EXPECT_FALSE(image->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(error.code(), 9002);
    EXPECT_EQ(error.localizedDescription(), "Live previews timed out");
    EXPECT_FALSE(error.userInfo().contains(platform::UnderlyingErrorKey));
}

#include "DXPTPSequenceCanonAvoidShutdown.h"
#include "DXPTPSequenceCanonCapture.h"
#include "DXPTPSequenceCanonCleanup.h"
#include "DXPTPSequenceCanonDisableLiveView.h"
#include "DXPTPSequenceCanonEnableLiveView.h"
#include "DXPTPSequenceCanonGetEvent.h"
#include "DXPTPSequenceFactory.h"

// is() compares the exact dynamic type, so a subclass of the expected sequence would not match.
TEST(DXPTPSequenceFactory, HandsOutTheVendorSequences) {
    SimulatedCameraFixture canonFx(1193);
    SimulatedCameraFixture nikonFx(1200);
    auto canonInfo = canonFx.deviceInfo();
    auto nikonInfo = nikonFx.deviceInfo();
    ASSERT_TRUE(canonInfo && nikonInfo);
    const DXPTPSequenceFactory& factory = DXPTPSequenceFactory::defaultFactory();
    EXPECT_EQ(factory.vendorSequenceMap().size(), 24);

    auto is = [](const std::unique_ptr<DXPTPSequence>& sequence, const std::type_info& type) {
        return sequence && typeid(*sequence) == type;
    };
    EXPECT_TRUE(is(factory.cleanupSequenceForDevice(&canonFx.camera, canonInfo), typeid(DXPTPSequenceCanonCleanup)));
    EXPECT_TRUE(is(factory.cleanupSequenceForDevice(&nikonFx.camera, nikonInfo), typeid(DXPTPSequenceNikonCleanup)));
    EXPECT_TRUE(is(factory.isAFDriveEnabledSequenceForDevice(&nikonFx.camera, nikonInfo),
                   typeid(DXPTPSequenceNikonIsAFDriveEnabled)));
    EXPECT_TRUE(is(factory.liveViewDisableSequenceForDevice(&canonFx.camera, canonInfo),
                   typeid(DXPTPSequenceCanonDisableLiveView)));
    EXPECT_TRUE(is(factory.liveViewDisableSequenceForDevice(&nikonFx.camera, nikonInfo),
                   typeid(DXPTPSequenceNikonLiveViewDisable)));
    EXPECT_TRUE(is(factory.getEventSequenceForDevice(&canonFx.camera, canonInfo), typeid(DXPTPSequenceCanonGetEvent)));
    // For Nikon the factory gives a DXPTPNilSequence here, not null.
    EXPECT_TRUE(is(factory.getEventSequenceForDevice(&nikonFx.camera, nikonInfo), typeid(DXPTPNilSequence)));
    EXPECT_TRUE(is(factory.avoidShutdownSequenceForDevice(&canonFx.camera, canonInfo),
                   typeid(DXPTPSequenceCanonAvoidShutdown)));

    // The arguments after the device are AF drive and RAW+JPEG. The Canon capture keeps both flags
    // and the device info passed in.
    auto canonCapture = factory.captureSequenceForDevice(&canonFx.camera, true, true, canonInfo);
    auto* canonProtocol = dynamic_cast<DXPTPSequenceCaptureProtocol*>(canonCapture.get());
    ASSERT_TRUE(is(canonCapture, typeid(DXPTPSequenceCanonCapture)) && canonProtocol);
    EXPECT_TRUE(canonProtocol->isAFDriveOn() && canonProtocol->isCapturingRawJpeg());
    EXPECT_EQ(canonCapture->deviceInfo(), canonInfo);

    auto nikonCapture = factory.captureSequenceForDevice(&nikonFx.camera, false, true, nikonInfo);
    auto* nikonProtocol = dynamic_cast<DXPTPSequenceCaptureProtocol*>(nikonCapture.get());
    ASSERT_TRUE(is(nikonCapture, typeid(DXPTPSequenceNikonCapture)) && nikonProtocol);
    EXPECT_TRUE(!nikonProtocol->isAFDriveOn() && nikonProtocol->isCapturingRawJpeg());

    auto liveView = factory.liveViewEnableSequenceForDevice(&nikonFx.camera, true, nikonInfo);
    ASSERT_TRUE(is(liveView, typeid(DXPTPSequenceNikonLiveViewEnable)));
    EXPECT_TRUE(dynamic_cast<DXPTPSequenceCaptureProtocol*>(liveView.get())->isAFDriveOn());
    EXPECT_TRUE(is(factory.liveViewEnableSequenceForDevice(&canonFx.camera, false, canonInfo),
                   typeid(DXPTPSequenceCanonEnableLiveView)));

    // Turning AF drive off gives the Nikon property sequence with value 4, the same value
    // setPropertyBoolValue(false) sets.
    auto af = factory.setAFDriveEnabled(false, &nikonFx.camera, nikonInfo);
    ASSERT_TRUE(is(af, typeid(DXPTPSequenceNikonSetPropAFDrive)));
    EXPECT_EQ(static_cast<DXPTPSequenceNikonSetPropAFDrive*>(af.get())->propertyValue(), 4);
}
