/*
 * Drives the Canon PTP sequences against a simulated camera and checks both what they return and
 * which commands the camera receives. Each test builds a fixture and creates its sequence through
 * canon<T>(), so the sequence shares the fixture's clock and device info. It then scripts camera
 * answers or handlers and runs the sequence. Capture tests run the sequence on a worker through
 * runCapture. Meanwhile the test thread can play the application's part with EventPump, fetching
 * one event list after the release and feeding it to the sequence. Assertions then read the
 * camera's command log, mostly through parametersOf.
 */
#include "DXGeneralMotionJPEGFrame.h"
#include "DXLog.h"
#include "DXPTPCanonEventHandler.h"
#include "DXPTPLiveViewFrameGrabber.h"
#include "DXPTPObject.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPSequenceCanonAdjustAutoFocus.h"
#include "DXPTPSequenceCanonAvoidShutdown.h"
#include "DXPTPSequenceCanonCapture.h"
#include "DXPTPSequenceCanonCleanup.h"
#include "DXPTPSequenceCanonDisableLiveView.h"
#include "DXPTPSequenceCanonEnableLiveView.h"
#include "DXPTPSequenceCanonGetEvent.h"
#include "DXPTPSequenceCanonGetLiveImage.h"
#include "PtpDataWriter.h"
#include "SequenceTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

using platform::Error;
using platform::SimulatedPtpCamera;

namespace {

// Operation codes the assertions look up in the simulated camera's command log.
constexpr uint16_t kRelease = 0x910F;
constexpr uint16_t kCancelTransfer = 0x9118;
constexpr uint16_t kTransferComplete = 0x9117;

// Builds a camera object on a fixed storage. Format 0xB103 gets a .CR2 name and any other format a
// .JPG name, with the handle written in decimal, so handle 0x51 becomes IMG_81.JPG.
SimulatedPtpCamera::Object picture(uint32_t handle, uint16_t format, const QByteArray& data) {
    SimulatedPtpCamera::Object o;
    o.handle = handle;
    o.storageID = 0x00010001;
    o.objectFormat = format;
    o.filename = format == 0xB103 ? QStringLiteral("IMG_%1.CR2").arg(handle) : QStringLiteral("IMG_%1.JPG").arg(handle);
    o.data = data;
    return o;
}

// Byte i is (i*7 + i/251) & 0xFF; for example byte 300 is (2100 + 1) & 0xFF = 53. The i/251 term
// breaks the 256-byte period of i*7, so a chunk stitched in at a wrong offset would not compare
// equal to the source.
QByteArray pattern(qsizetype size) {
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        data[i] = char((i * 7 + i / 251) & 0xFF);
    }
    return data;
}

// Creates sequence T and hands it the fixture's clock and device info, so its timeouts run on the
// simulated clock that the timeout test reads back.
template <typename T>
std::unique_ptr<T> canon(SimulatedCameraFixture& fx) {
    auto sequence = DXPTPSequence::sequence<T>();
    sequence->setClock(fx.clock);
    sequence->setDeviceInfo(fx.deviceInfo());
    return sequence;
}

// The application's side of a Canon capture: fetch the event list once the release has been
// answered and hand every event to the running sequence, as the camera's event handler does.
struct EventPump : DXPTPCanonEventHandlerDelegate {
    // Registers itself as the handler's delegate, so every event the handler parses out of a list
    // reaches the running sequence.
    EventPump(SimulatedCameraFixture& fixture, DXPTPSequence& running)
        : fx(fixture), sequence(running), handler(&fixture.camera, nullptr) {
        handler.setDelegate(this);
    }
    void eventHandlerPropertyDidUpdate(DXPTPCanonEventHandler*, const std::shared_ptr<DXPTPCanonProperty>&) override {}
    void eventHandlerDidOutputEventWithCode(DXPTPCanonEventHandler*, uint16_t code,
                                            const DXPTPCanonEventObjectDict& dict) override {
        // consumed counts only the events that handleEventWithCode reports as taken by the
        // sequence.
        consumed += sequence.handleEventWithCode(code, dict) ? 1 : 0;
    }
    void eventHandlerDidNotProcessEventWithData(DXPTPCanonEventHandler*, const QByteArray&) override {}

    // Once the camera has answered the release, fetch one event list and hand it over.
    void pumpAfterRelease() {
        // Waits in rounds of up to 10 ms, each waiting for one command more than seen so far, and
        // gives up after 500 rounds. The idle assertion then requires that no command is still in
        // flight before the event list is fetched.
        for (int i = 0; i < 500 && !released(); ++i) {
            fx.camera.waitForCommands(int(fx.camera.receivedCommands().size()) + 1, std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(fx.camera.waitUntilIdle());
        // A separate GetEvent sequence on the same camera fetches the list. Its error is not
        // checked, and any_cast throws if the result is not a byte array.
        DXPTPSequenceCanonGetEvent getEvent;
        getEvent.setClock(fx.clock);
        Error error;
        auto list = std::any_cast<QByteArray>(getEvent.executeWithDevice(&fx.camera, &error));
        handler.processEventWithData(list);
    }
    // True once the camera's log holds the release command.
    bool released() const { return fx.camera.receivedOperationCodes().contains(kRelease); }

    SimulatedCameraFixture& fx;
    DXPTPSequence& sequence;
    DXPTPCanonEventHandler handler;
    int consumed = 0;
};

// Result of one capture run: object stays null when the sequence returned nothing, and error holds
// what the sequence reported.
struct CaptureOutcome {
    std::shared_ptr<DXPTPObject> object;
    Error error;
};

// Runs the capture on a worker thread and, when pumpEvents is set, pumps one event list from this
// thread meanwhile. If driveClockUntilReady reports the worker unfinished, the test fails and the
// capture is cancelled before run.get() collects the outcome.
CaptureOutcome runCapture(SimulatedCameraFixture& fx, DXPTPSequenceCanonCapture& capture, bool pumpEvents) {
    auto run = SimulatedCameraFixture::onWorker([&] {
        CaptureOutcome outcome;
        auto result = capture.executeWithDevice(&fx.camera, &outcome.error);
        if (result.has_value()) {
            outcome.object = std::any_cast<std::shared_ptr<DXPTPObject>>(result);
        }
        return outcome;
    });
    if (pumpEvents) {
        EventPump pump(fx, capture);
        pump.pumpAfterRelease();
    }
    if (!driveClockUntilReady(fx, run, 1.0)) {
        ADD_FAILURE() << "the capture did not end";
        capture.cancel();
    }
    return run.get();
}

// Collects parameter index of every command with this code, in arrival order. A command with too
// few parameters contributes 0xEEEEEEEE, so a cancel sent without a parameter shows up as that
// marker.
QList<uint32_t> parametersOf(const SimulatedCameraFixture& fx, uint16_t code, int index) {
    QList<uint32_t> values;
    for (const auto& c : fx.camera.receivedCommands()) {
        if (c.operationCode == code) {
            values.append(index < c.parameters.size() ? c.parameters[index] : 0xEEEEEEEE);
        }
    }
    return values;
}

} // namespace

TEST(DXPTPSequenceCanonCapture, DownloadsTheAnnouncedPicture) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    capture->setIsAFDriveOn(true);
    fx.camera.setCaptureObjects({picture(0x51, 0x3801, "jpeg bytes")});
    CaptureOutcome outcome = runCapture(fx, *capture, true);
    ASSERT_TRUE(outcome.object) << outcome.error.localizedDescription().toStdString();
    EXPECT_EQ(outcome.object->data(), "jpeg bytes");
    ASSERT_TRUE(outcome.object->info());
    EXPECT_EQ(outcome.object->info()->handle(), 0x51u);
    EXPECT_EQ(outcome.object->info()->filename(), "IMG_81.JPG");
    EXPECT_TRUE(capture->eventContext().contains(0x51));
    const QList<uint16_t> codes = fx.camera.receivedOperationCodes();
    // Only the tail from the first 0x9154 onward is compared, so whatever commands precede it do
    // not affect the test.
    EXPECT_EQ(codes.mid(codes.indexOf(0x9154)),
              (QList<uint16_t>{0x9154, kRelease, 0x9116, 0x9103, 0x9104, kTransferComplete}));
}

TEST(DXPTPSequenceCanonCapture, RawAndJpegAnnouncedInOneListAreBothHandled) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    capture->setIsCapturingRawJpeg(true);
    // Both announcements arrive in the one event list, so in one handler call.
    fx.camera.setCaptureObjects({picture(0x61, 0xB103, "raw bytes"), picture(0x62, 0x3801, "jpeg bytes")});
    CaptureOutcome outcome = runCapture(fx, *capture, true);
    ASSERT_TRUE(outcome.object) << outcome.error.localizedDescription().toStdString();
    EXPECT_EQ(outcome.object->data(), "jpeg bytes");
    // RAW 0x61 and JPEG 0x62 both get TransferComplete, but 0x9104 goes out only for 0x62 and no
    // cancel is sent, so the returned object is the JPEG.
    EXPECT_EQ(parametersOf(fx, kTransferComplete, 0), (QList<uint32_t>{0x61, 0x62}))
        << "RAW acknowledged, JPEG completed";
    EXPECT_EQ(parametersOf(fx, 0x9104, 0), (QList<uint32_t>{0x62})) << "only the JPEG is downloaded";
    EXPECT_TRUE(parametersOf(fx, kCancelTransfer, 0).isEmpty());
}

TEST(DXPTPSequenceCanonCapture, AnAnnouncementBeforeTheWaitIsKept) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    capture->setLockConditionCode(DXPTPSequenceCanonCapture::kObjectTransferRequest);
    const QByteArray payload = SimulatedPtpCamera::canonObjectPayload(picture(0x71, 0x3801, "early"));
    fx.camera.addObject(picture(0x71, 0x3801, "early"));
    // The camera announces the picture while the release is still being answered.
    fx.camera.setHandler(kRelease, [&](const SimulatedPtpCamera::Command&) {
        // The announcement reaches the sequence while the release is still being answered, before
        // the capture waits for events, and it must still be reported as consumed.
        EXPECT_TRUE(capture->handleEventWithCode(0xC186, {{0x71, QVariant(payload)}}));
        return SimulatedPtpCamera::Answer{};
    });
    CaptureOutcome outcome = runCapture(fx, *capture, false);
    ASSERT_TRUE(outcome.object);
    EXPECT_EQ(outcome.object->data(), "early");
    // Once the capture has finished, a further event is no longer consumed.
    EXPECT_FALSE(capture->handleEventWithCode(0xC189, {}));
}

TEST(DXPTPSequenceCanonCapture, RefusedReleaseEndsAtOnce) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    // The release is answered 0x2019, which the assertion below calls busy.
    fx.camera.scriptResponse(kRelease, 0x2019);
    const int before = int(fx.camera.receivedCommands().size());
    CaptureOutcome outcome = runCapture(fx, *capture, false);
    EXPECT_FALSE(outcome.object);
    EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorCameraNotReady) << "busy has no error code of its own";
    // Exactly one command follows the count taken before the run: the refused release, with
    // nothing sent after it.
    EXPECT_EQ(int(fx.camera.receivedCommands().size()), before + 1);
}

TEST(DXPTPSequenceCanonCapture, NoAnnouncementTimesOutAndCancelsTheTransfer) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    const auto start = fx.clock->now();
    CaptureOutcome outcome = runCapture(fx, *capture, false);
    EXPECT_FALSE(outcome.object);
    EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorTimeout);
    // Elapsed time is read on the simulated clock, which must have moved at least 10 camera
    // seconds.
    EXPECT_GE(fx.clock->now() - start, platform::cameraSeconds(10));
    // The marker value shows that the cancel carried no first parameter.
    EXPECT_EQ(parametersOf(fx, kCancelTransfer, 0), (QList<uint32_t>{0xEEEEEEEE}))
        << "cancel transfer without parameter";
}

TEST(DXPTPSequenceCanonCapture, CancellingTheWaitTellsTheCamera) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    auto run = SimulatedCameraFixture::onWorker([&] {
        Error error;
        capture->executeWithDevice(&fx.camera, &error);
        return error;
    });
    // Once the release has been answered and no request is in flight, the wait is for the event.
    ASSERT_TRUE(fx.camera.waitForCommands(2));
    ASSERT_TRUE(fx.camera.waitUntilIdle());
    // Polls for up to 5 s of real time until no request is outstanding and at least one waiter
    // sits on the simulated clock; run.wait_for only pauses the test thread 1 ms per round.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((capture->request() || fx.clock->waiterCount() < 1) && std::chrono::steady_clock::now() < giveUp) {
        run.wait_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(capture->request());
    capture->cancel();
    ASSERT_TRUE(finishesSoon(run));
    EXPECT_EQ(run.get().code(), DXPTPSequenceErrorCancelled);
    // Exactly one cancel transfer reaches the camera even though the sequence ends as cancelled.
    EXPECT_EQ(parametersOf(fx, kCancelTransfer, 0).size(), 1) << "sent although the sequence is cancelled";
}

TEST(DXPTPSequenceCanonCapture, ShortAnnouncementEndsWithTheExecutionError) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    fx.camera.addObject(picture(0x81, 0x3801, "x"));
    fx.camera.setHandler(kRelease, [&](const SimulatedPtpCamera::Command&) {
        // A 35-byte payload is one short of the 36 the parser requires, so the capture must fail
        // with ParameterMissing and never send 0x9104.
        capture->handleEventWithCode(0xC186, {{0x81, QVariant(QByteArray(35, '\0'))}});
        return SimulatedPtpCamera::Answer{};
    });
    // Sends the library's log to a file under the test home and sets domain 127 to level 1 for the
    // run, restoring the previous level afterwards, so the parser's message can be read back.
    DXLogSetDestination(1);
    const QString logPath = platform::testing::temporaryHome() + "/canon-short.log";
    ASSERT_TRUE(DXLogOpen(logPath));
    const long level = DXLogDomainLevel(127);
    DXLogSetDomainLevel(127, 1);
    CaptureOutcome outcome = runCapture(fx, *capture, false);
    DXLogSetDomainLevel(127, level);
    DXLogClose();
    EXPECT_FALSE(outcome.object);
    EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorParameterMissing);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Error: too few data. should be 36 byte or more but is only 35 byte."));
    EXPECT_TRUE(parametersOf(fx, 0x9104, 0).isEmpty());
}

TEST(DXPTPSequenceCanonCapture, DownloadsInPartsWithOffsetsPastOneMegabyte) {
    struct Case {
        qsizetype size;
        QList<uint32_t> offsets;
        QList<uint32_t> lengths;
    };
    // Chunks are 408000 bytes: 1000000 = 2 × 408000 + 184000 and 1500000 = 3 × 408000 + 276000,
    // the last offset 1224000 lying past 1048576.
    const Case cases[] = {
        {1000000, {0, 408000, 816000}, {408000, 408000, 184000}},
        {1500000, {0, 408000, 816000, 1224000}, {408000, 408000, 408000, 276000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SimulatedCameraFixture fx(1193);
        auto capture = canon<DXPTPSequenceCanonCapture>(fx);
        capture->setPartitialObjectTransferEnabled(true);
        const QByteArray data = pattern(c.size);
        fx.camera.setCaptureObjects({picture(0x91, 0x3801, data)});
        CaptureOutcome outcome = runCapture(fx, *capture, true);
        ASSERT_TRUE(outcome.object) << outcome.error.localizedDescription().toStdString();
        EXPECT_TRUE(outcome.object->data() == data);
        // Parameter 1 of each 0x9107 holds the offset and parameter 2 the length. A partial
        // download sends no TransferComplete.
        EXPECT_EQ(parametersOf(fx, 0x9107, 1), c.offsets);
        EXPECT_EQ(parametersOf(fx, 0x9107, 2), c.lengths);
        EXPECT_TRUE(parametersOf(fx, kTransferComplete, 0).isEmpty());
    }
}

TEST(DXPTPSequenceCanonCapture, PartialDownloadThatStopsMovingEnds) {
    // A camera that answers OK with no bytes (or more than remain) must not be asked for ever.
    struct Case {
        const char* what;
        QByteArray chunk;
    };
    const Case cases[] = {{"empty chunk", QByteArray("")}, {"chunk longer than the object", QByteArray(600000, 'z')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedCameraFixture fx(1193);
        auto capture = canon<DXPTPSequenceCanonCapture>(fx);
        capture->setPartitialObjectTransferEnabled(true);
        fx.camera.setCaptureObjects({picture(0xA1, 0x3801, pattern(500000))});
        const QByteArray chunk = c.chunk;
        // Every 0x9107 is answered OK with the same chunk. Either an empty chunk or 600000 bytes
        // for a 500000-byte object must stop the download after the first request, with a cancel
        // naming handle 0xA1.
        fx.camera.setHandler(0x9107, [chunk](const SimulatedPtpCamera::Command&) {
            SimulatedPtpCamera::Answer answer;
            answer.dataIn = chunk;
            return answer;
        });
        CaptureOutcome outcome = runCapture(fx, *capture, true);
        EXPECT_FALSE(outcome.object);
        EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorParameterMissing);
        EXPECT_EQ(parametersOf(fx, 0x9107, 1).size(), 1);
        EXPECT_EQ(parametersOf(fx, kCancelTransfer, 0), (QList<uint32_t>{0xA1}));
    }
}

TEST(DXPTPSequenceCanonCapture, FailedChunkCancelsTheTransfer) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    capture->setPartitialObjectTransferEnabled(true);
    fx.camera.setCaptureObjects({picture(0xB1, 0x3801, pattern(900000))});
    SimulatedPtpCamera::Behaviour ok;
    // The first 0x9107 gets the default behaviour and the second is answered 0x2002, so requests
    // stop after offsets 0 and 408000.
    fx.camera.script(0x9107, ok);
    fx.camera.scriptResponse(0x9107, 0x2002);
    CaptureOutcome outcome = runCapture(fx, *capture, true);
    EXPECT_FALSE(outcome.object);
    EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorCameraNotReady);
    EXPECT_EQ(parametersOf(fx, 0x9107, 1), (QList<uint32_t>{0, 408000}));
    EXPECT_EQ(parametersOf(fx, kCancelTransfer, 0), (QList<uint32_t>{0xB1, 0xB1}));
}

TEST(DXPTPSequenceCanonCapture, FailedWholeDownloadCancelsTheTransfer) {
    SimulatedCameraFixture fx(1193);
    auto capture = canon<DXPTPSequenceCanonCapture>(fx);
    fx.camera.setCaptureObjects({picture(0xC1, 0x3801, "x")});
    // A failed whole-object download is cancelled with its handle and never completed.
    fx.camera.scriptResponse(0x9104, 0x2009);
    CaptureOutcome outcome = runCapture(fx, *capture, true);
    EXPECT_FALSE(outcome.object);
    EXPECT_EQ(outcome.error.code(), DXPTPSequenceErrorCameraNotReady);
    EXPECT_EQ(parametersOf(fx, kCancelTransfer, 0), (QList<uint32_t>{0xC1}));
    EXPECT_TRUE(parametersOf(fx, kTransferComplete, 0).isEmpty());
}

TEST(DXPTPSequenceCanonCleanup, TriesEveryStepAndAlwaysSucceeds) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        SimulatedCameraFixture fx(1193);
        auto cleanup = canon<DXPTPSequenceCanonCleanup>(fx);
        if (refuse) {
            // When refusing, each of the four cleanup commands, 0x9110 twice included, is answered
            // 0x2002.
            for (uint16_t code : {0x9110, 0x9110, 0x9115, 0x9114}) {
                fx.camera.scriptResponse(code, 0x2002);
            }
        }
        Error error = Error::withDescription("kept", 3, "kept");
        EXPECT_TRUE(std::any_cast<bool>(cleanup->executeWithDevice(&fx.camera, &error)));
        EXPECT_EQ(error.code(), 3) << "the caller's error is never set";
        const QList<uint16_t> codes = fx.camera.receivedOperationCodes();
        // All four commands go out in this order whether or not the camera refuses them.
        EXPECT_EQ(codes.mid(codes.size() - 4), (QList<uint16_t>{0x9110, 0x9110, 0x9115, 0x9114}));
        if (!refuse) {
            // The property and remote-mode state are checked only when the camera accepted the
            // commands; 0xD11C must hold a four-byte little-endian 2.
            EXPECT_EQ(fx.camera.property(0xD11C), QByteArray("\x02\0\0\0", 4));
            EXPECT_EQ(fx.camera.canonRemoteMode(), 0u);
        }
    }
}

TEST(DXPTPSequenceCanonSmall, EventKeepAliveFocusAndLiveViewSwitch) {
    SimulatedCameraFixture fx(1193);
    Error error;
    // Queues one event record so GetEvent has a list to return. The parsed list must then hold
    // value 0x48 under event 0xC189 and property 0xD103.
    fx.camera.queueCanonEventRecord(SimulatedPtpCamera::canonEventRecord(0xC189, 0xD103, QByteArray("\x48\0\0\0", 4)));
    const QByteArray list =
        std::any_cast<QByteArray>(canon<DXPTPSequenceCanonGetEvent>(fx)->executeWithDevice(&fx.camera, &error));
    auto parsed = DXPTPCanonEventData::eventListWithData(list);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->eventDict().value(0xC189).value(0xD103), QVariant::fromValue(uint(0x48)));
    EXPECT_TRUE(canon<DXPTPSequenceCanonAvoidShutdown>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_TRUE(canon<DXPTPSequenceCanonAdjustAutoFocus>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    // Once 0x911D is refused, AvoidShutdown fails with CameraNotReady.
    fx.camera.scriptResponse(0x911D, 0x2002);
    EXPECT_FALSE(canon<DXPTPSequenceCanonAvoidShutdown>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCameraNotReady);

    auto grabber = std::any_cast<std::shared_ptr<DXPTPLiveViewFrameGrabber>>(
        canon<DXPTPSequenceCanonEnableLiveView>(fx)->executeWithDevice(&fx.camera, &error));
    ASSERT_TRUE(grabber);
    EXPECT_FALSE(grabber->sequenceLivePreview());
    EXPECT_TRUE(fx.camera.isLiveViewOn());
    EXPECT_TRUE(canon<DXPTPSequenceCanonDisableLiveView>(fx)->executeWithDevice(&fx.camera, &error).has_value());
    EXPECT_FALSE(fx.camera.isLiveViewOn());
    // With live view off the camera is not ready for frames; the frame holds no picture.
    auto frame = std::any_cast<std::shared_ptr<DXGeneralMotionJPEGFrame>>(
        canon<DXPTPSequenceCanonGetLiveImage>(fx)->executeWithDevice(&fx.camera, &error));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->frameJPEGData().isNull());
    // The camera's own response code is kept as the underlying error in the error's user info.
    EXPECT_EQ(error.userInfo().value(platform::UnderlyingErrorKey).value<Error>().code(), 0xA102);
}
