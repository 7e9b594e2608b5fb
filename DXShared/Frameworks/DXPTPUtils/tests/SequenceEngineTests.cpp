/*
 * Exercises the request engine shared by every sequence, through DXPTPNilSequence. It covers an
 * answer delivered inside sendCommand, the ten-second timeout, cancellation, the mapping of
 * response codes to errors, transport failures, destruction before a late answer, and the
 * condition used for event waits. Requests that block run on a worker thread through onWorker. The
 * test thread advances the ManualCameraClock only after waitForWaiters shows the expected
 * sleepers, so time moves only once the waits it is meant to end are in place.
 */
#include "ConsoleCapture.h"
#include "DXLog.h"
#include "DXPTPResources.h"
#include "DXPTPResponse.h"
#include "DXPTPSequence.h"
#include "DXPTPSequenceGetObjectData.h"
#include "PtpDataWriter.h"
#include "SequenceTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using platform::Error;
using platform::PtpAnswer;
using platform::SimulatedPtpCamera;

namespace {

// Answers every command inside sendCommand, before the caller can begin to wait.
class ImmediateTransport : public platform::PtpTransport {
public:
    // The completion runs synchronously, before sendCommand returns. The answer therefore exists
    // before the engine can start waiting for it.
    void sendCommand(const QByteArray& commandBlock, const QByteArray&, Completion completion) override {
        ++sent;
        PtpAnswer answer;
        answer.commandBlock = commandBlock;
        // A response block with code 0x2001 and the single parameter 77, which the test reads
        // back.
        answer.responseBlock = platform::PtpDataWriter::container(3, 0x2001, 1, QList<uint32_t>{77});
        completion(answer);
    }
    // 1193 gives this transport the same vendor ID as the canon fixtures.
    uint16_t usbVendorID() const override { return 1193; }
    QString name() const override { return QStringLiteral("immediate"); }
    int sent = 0;
};

} // namespace

// The clock never moves here, so if the engine dropped an answer that came before its wait began,
// executeRequest would block forever rather than fail.
TEST(DXPTPSequenceEngine, AnAnswerBeforeTheWaitIsKept) {
    ImmediateTransport transport;
    DXPTPNilSequence sequence;
    auto clock = std::make_shared<platform::ManualCameraClock>();
    sequence.setClock(clock); // time never moves: a lost answer would hang, not time out
    Error error;
    auto response = sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &transport, &error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseCode(), 0x2001);
    EXPECT_EQ(response->responseContainer()->parameterAtIndex(0), 77u);
    EXPECT_TRUE(error.isNull());
    // After executeRequest returns, the sequence is expected to hold neither the request nor the
    // response.
    EXPECT_FALSE(sequence.request());
    EXPECT_FALSE(sequence.response());
}

TEST(DXPTPSequenceEngine, TenSecondsWithoutAnAnswerTimeOutAndTheLateAnswerIsDropped) {
    SimulatedCameraFixture fx(1193);
    DXPTPNilSequence sequence;
    sequence.setClock(fx.clock);
    // The scripted 11-second delay is longer than the 10-second limit, so the answer arrives only
    // after the timeout.
    fx.camera.scriptDelay(0x1001, platform::cameraSeconds(11));

    // The expected timeout line is read back with DXLogContent, so logging goes to a fresh file in
    // the temporary home.
    DXLogSetDestination(1);
    ASSERT_TRUE(DXLogOpen(platform::testing::temporaryHome() + "/ptp-timeout.log"));
    Error error;
    auto first = SimulatedCameraFixture::onWorker(
        [&] { return sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1001), &fx.camera, &error); });
    ASSERT_TRUE(fx.clock->waitForWaiters(2)); // the sequence and the camera's delayed answer
    // At 9.9 seconds the request must still be waiting, so the limit does not fire early.
    fx.clock->advanceSeconds(9.9);
    EXPECT_TRUE(stillRunning(first));
    // The extra 0.1 seconds reaches exactly 10.0, which must end the wait.
    fx.clock->advanceSeconds(0.1);
    ASSERT_TRUE(finishesSoon(first));
    EXPECT_FALSE(first.get());
    EXPECT_EQ(error.code(), DXPTPSequenceErrorTimeout);
    EXPECT_EQ(error.domain(), kDXPTPSequenceErrorDomain);
    // The log line is expected to name the opcode, the "PTP" vendor label and the operation name.
    EXPECT_TRUE(DXLogContent().contains("timeout reached for request [code=0x1001 vendor=PTP] GetDeviceInfo"))
        << DXLogContent().toStdString();
    DXLogClose();

    // The next request queues behind the late one; when the late answer comes at 11 s it
    // must not complete the new request.
    auto second = SimulatedCameraFixture::onWorker(
        [&] { return sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &fx.camera, &error); });
    // Both commands have reached the camera, while the answer to the first is still held until 11
    // seconds.
    ASSERT_TRUE(fx.camera.waitForCommands(2));
    // The two waiters are the second request's wait and the camera's delayed first answer.
    ASSERT_TRUE(fx.clock->waitForWaiters(2));
    // 10 + 1 = 11 seconds releases the late 0x1001 answer while the second request is still
    // waiting.
    fx.clock->advanceSeconds(1);
    ASSERT_TRUE(finishesSoon(second));
    auto response = second.get();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseCode(), 0x2001);
    // The late answer carried device info in its data phase, so empty inData shows that it was not
    // taken.
    EXPECT_TRUE(response->inData().isEmpty()); // not the device info of the late answer
    // The response must carry the second command's transaction ID, so the answer with the first ID
    // cannot complete this request.
    EXPECT_EQ(response->responseContainer()->transactionID(), fx.camera.receivedCommands()[1].transactionID);
    EXPECT_TRUE(error.isNull());
}

// Cancelling must wake a request that would otherwise wait for an answer that never comes, and
// must also refuse later requests.
TEST(DXPTPSequenceEngine, CancelEndsTheWaitAndEveryLaterRequest) {
    SimulatedCameraFixture fx(1193);
    DXPTPNilSequence sequence;
    sequence.setClock(fx.clock);
    SimulatedPtpCamera::Behaviour silent;
    silent.neverAnswer = true;
    fx.camera.script(0x1001, silent);

    Error error;
    auto running = SimulatedCameraFixture::onWorker(
        [&] { return sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1001), &fx.camera, &error); });
    // Cancel is called only after the command was sent and the engine is asleep, so the test
    // covers waking an existing wait.
    ASSERT_TRUE(fx.camera.waitForCommands(1));
    ASSERT_TRUE(fx.clock->waitForWaiters(1));
    sequence.cancel();
    ASSERT_TRUE(finishesSoon(running));
    EXPECT_FALSE(running.get());
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCancelled);
    // The cancelled state stays set after the wait ends.
    EXPECT_TRUE(sequence.isCancelled());

    // This call runs on the test thread and is expected to return at once with the cancel error,
    // before anything is sent.
    EXPECT_FALSE(sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &fx.camera, &error));
    EXPECT_EQ(error.code(), DXPTPSequenceErrorCancelled);
    EXPECT_EQ(fx.camera.receivedCommands().size(), 1); // nothing more was sent
}

// Each row sends 0x1002, has the camera answer with a chosen code, and checks the error code and
// its description.
TEST(DXPTPSequenceEngine, ResponseCodesBecomeErrors) {
    struct Case {
        uint16_t response;
        int code;
        const char* key; // expected description key, or null for the PTP_OC text
    };
    // 0x2013 and 0xA101 share error code 9003 but keep different texts. The rows with a null key
    // expect the generic text built from the operation and response names.
    const Case cases[] = {
        {0xA102, 9001, "DXPTPSequenceErrorCameraNotReady"},
        {0x2013, 9003, "DXPTPSequenceErrorStoreNotAvailable"},
        {0xA101, 9003, "DXPTPSequenceErrorBatteryEmpty"},
        {0xA002, 9006, "DXPTPSequenceErrorAutoFocus"},
        {0xA001, 9007, "DXPTPSequenceErrorHardware"},
        {0xA003, 9008, "DXPTPSequenceErrorChangeMode"},
        {0xA004, 9009, "DXPTPSequenceErrorInvalidStatus"},
        {0x2019, 9001, nullptr},
        {0x2009, 9001, nullptr},
    };
    // One camera serves every row; each row gets a fresh sequence and rescripts 0x1002, replacing
    // the previous row's response.
    SimulatedCameraFixture fx(1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        DXPTPNilSequence sequence;
        sequence.setClock(fx.clock);
        fx.camera.scriptResponse(0x1002, c.response);
        Error error;
        auto response = sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &fx.camera, &error);
        ASSERT_TRUE(response); // the response still comes back; callers test the code
        EXPECT_EQ(response->responseCode(), c.response);
        EXPECT_EQ(error.code(), c.code);
        // Every row, including those without their own text, is expected to keep the raw response
        // code as an underlying error in kDXPTPErrorDomain.
        const Error underlying = error.userInfo().value(platform::UnderlyingErrorKey).value<Error>();
        EXPECT_EQ(underlying.domain(), kDXPTPErrorDomain);
        EXPECT_EQ(underlying.code(), c.response);
        if (c.key) {
            EXPECT_EQ(error.localizedDescription(), DXPTPResources::localizedString(QLatin1String(c.key)));
        } else {
            // The generic text starts with the operation's name entry and states that the response
            // was not PTP_RC_OK.
            EXPECT_TRUE(error.localizedDescription().startsWith("PTP_OC: "))
                << error.localizedDescription().toStdString();
            EXPECT_TRUE(error.localizedDescription().contains(" -> PTP_RC_OK != "));
        }
    }
    // A missing card must not read as an empty battery.
    EXPECT_NE(DXPTPSequenceErrors::errorWithResponseCode(0x2013).localizedDescription(),
              DXPTPSequenceErrors::errorWithResponseCode(0xA101).localizedDescription());
    // Building the error for 0x2009 directly gives an empty userInfo. The underlying error seen in
    // the loop comes from the engine, not from errorWithResponseCode.
    EXPECT_TRUE(DXPTPSequenceErrors::errorWithResponseCode(0x2009).userInfo().isEmpty());
    // Execution failures use code 9005, apart from the response-code errors above.
    EXPECT_EQ(DXPTPSequenceErrors::errorFromSequenceExecution().code(), 9005);
}

// A transport error and an empty response block both end with no response and error 9001, each
// with its own console line.
TEST(DXPTPSequenceEngine, LinkFailuresCountAsAMissingResponse) {
    SimulatedCameraFixture fx(1193);
    SimulatedPtpCamera::Answer broken;
    // The description "pipe stalled" is expected to appear in the console message.
    broken.transportError = Error::withDescription("usb", 5, "pipe stalled");
    fx.camera.script(0x1002, {broken, {}, false});
    SimulatedPtpCamera::Answer empty;
    // Both the transport error and the response block are empty here.
    empty.rawResponseBlock = QByteArray();
    fx.camera.script(0x1003, {empty, {}, false});

    DXPTPNilSequence sequence;
    sequence.setClock(fx.clock);
    ConsoleCapture console;
    Error error;
    // Without a response code, the description still uses the generic "PTP_OC: " form.
    EXPECT_FALSE(sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &fx.camera, &error));
    EXPECT_EQ(error.code(), 9001);
    EXPECT_TRUE(error.localizedDescription().startsWith("PTP_OC: "));
    EXPECT_EQ(console.count("returned a error: pipe stalled"), 1);
    EXPECT_FALSE(sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1003), &fx.camera, &error));
    EXPECT_EQ(error.code(), 9001);
    EXPECT_EQ(console.count("returned empty inResponse"), 1);
    // A hostile response block (length field disagreeing) gives a response with code 0.
    SimulatedPtpCamera::Answer lying;
    // 8 bytes whose length field states 16, the same kind of block that gave code 0 in the
    // response parsing test.
    lying.rawResponseBlock = QByteArray::fromHex("1000000003000120");
    fx.camera.script(0x1002, {lying, {}, false});
    // Unlike an empty block, this one still yields a response object. Its code 0 is not OK, so
    // error 9001 is set alongside it.
    auto response = sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1002, 1), &fx.camera, &error);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responseCode(), 0);
    EXPECT_EQ(error.code(), 9001);
}

// The camera holds its answer for 30 seconds while the sequence times out at 10 and is destroyed
// at the end of the inner scope.
TEST(DXPTPSequenceEngine, ASequenceDestroyedBeforeItsLateAnswerIsSafe) {
    SimulatedCameraFixture fx(1193);
    fx.camera.scriptDelay(0x1001, platform::cameraSeconds(30));
    {
        DXPTPNilSequence sequence;
        sequence.setClock(fx.clock);
        auto running = SimulatedCameraFixture::onWorker([&] {
            return sequence.executeRequest(DXPTPRequest::requestWithOperationCode(0x1001), &fx.camera, nullptr);
        });
        // The two waiters are the sequence and the camera's delayed answer.
        ASSERT_TRUE(fx.clock->waitForWaiters(2));
        // 10 seconds reaches the timeout, so the worker returns before the scope ends and the
        // sequence is destroyed.
        fx.clock->advanceSeconds(10);
        ASSERT_TRUE(finishesSoon(running));
    }
    fx.clock->advanceSeconds(20); // the answer now goes to a sequence that is gone
    // The camera must finish delivering the 30-second answer and become idle after the sequence
    // has been destroyed.
    EXPECT_TRUE(fx.camera.waitUntilIdle());
}

// waitForTimeIntervall sleeps on the sequence's lockCondition until its predicate holds or the
// interval runs out.
TEST(DXPTPSequenceEngine, WaitingForEventsUsesTheSameCondition) {
    SimulatedCameraFixture fx(1193);
    DXPTPNilSequence sequence;
    sequence.setClock(fx.clock);
    bool eventSeen = false;
    auto waiting =
        SimulatedCameraFixture::onWorker([&] { return sequence.waitForTimeIntervall(10, [&] { return eventSeen; }); });
    ASSERT_TRUE(fx.clock->waitForWaiters(1));
    {
        // The flag is written under the condition's mutex, so the broadcast cannot fall between
        // the waiter's predicate test and its sleep.
        std::lock_guard guard(sequence.lockCondition().mutex);
        eventSeen = true;
    }
    sequence.lockCondition().broadcast();
    ASSERT_TRUE(finishesSoon(waiting));
    // true means the predicate was met before the 10 seconds ran out.
    EXPECT_TRUE(waiting.get());

    // With no predicate, only the broadcast or the 0.5-second limit can end the wait.
    auto expiring = SimulatedCameraFixture::onWorker([&] { return sequence.waitForTimeIntervall(0.5); });
    ASSERT_TRUE(fx.clock->waitForWaiters(1));
    fx.clock->advanceSeconds(0.5);
    ASSERT_TRUE(finishesSoon(expiring));
    // Reaching the limit returns false.
    EXPECT_FALSE(expiring.get());
    EXPECT_EQ(sequence.lockCondition().name, "DXPTPCommand.lockCondition");
}

// The plain DXPTPSequence has no work of its own. DXPTPNilSequence does nothing and leaves the
// caller's error alone.
TEST(DXPTPSequenceEngine, BaseSequenceHasNoWorkAndLogsStrayEvents) {
    DXPTPSequence base;
    // The base executeWithDevice throws std::logic_error instead of returning an empty result.
    EXPECT_THROW(base.executeWithDevice(nullptr, nullptr), std::logic_error);
    // The base handler does not claim any event code.
    EXPECT_FALSE(base.handleEventWithCode(0xC186, {}));
    ConsoleCapture console;
    // An event that arrives while no handler claims it is logged once with the prefix below.
    base.cameraDeviceDidReceivePTPEvent(nullptr, QByteArray::fromHex("100000000400024001000000"));
    EXPECT_EQ(console.count("Retrieve unexpected PTP Event: "), 1);

    Error previous = Error::withDescription("x", 1, "kept");
    DXPTPNilSequence nil;
    // The nil sequence returns an empty std::any and leaves the caller's error unchanged.
    EXPECT_FALSE(nil.executeWithDevice(nullptr, &previous).has_value());
    EXPECT_EQ(previous.localizedDescription(), "kept");
}
