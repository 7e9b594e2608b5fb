// Requests that wait for the camera's answer, with a clock the test moves.
#include "OCPPendingCaptureRequest.h"
#include "OCPPendingRequestsManager.h"
#include "OCPTestSupport.h"
#include "OcuportError.h"

#include <gtest/gtest.h>

using namespace ocptest;

namespace {

// The clock starts at a fixed instant and advance adds whole milliseconds, cutting off any
// fraction. setClock makes the manager read it, so fireTimer sees only the time the test has
// moved.
struct Clock {
    QDateTime now = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    void advance(double seconds) { now = now.addMSecs(qint64(seconds * 1000)); }
};

// Records each error it is invalidated with. invalideWithError is the override's name as declared.
class OtherRequest : public OCPAbstractPendingRequest {
public:
    explicit OtherRequest(const QString& id) { setReferenceIdentifier(id); }
    void invalideWithError(const platform::Error& e) override { errors.append(e); }
    QList<platform::Error> errors;
};

// A subclass that adds nothing, so a lookup by exact class can tell it apart from its base.
class SpecialCaptureRequest : public OCPPendingCaptureRequest {
public:
    using OCPPendingCaptureRequest::OCPPendingCaptureRequest;
};

} // namespace

TEST(PendingRequests, ExpireOnceWithTheCaptureTimeOut) {
    Clock clock;
    OCPPendingRequestsManager manager;
    manager.setClock([&] { return clock.now; });
    RecordingClient client;
    auto request = std::make_shared<OCPPendingCaptureRequest>(&client, nullptr, "R1");
    EXPECT_TRUE(manager.addRequest(request, 30));
    EXPECT_TRUE(manager.isTimerRunning());
    EXPECT_EQ(request->invalidationDate(), clock.now.addSecs(30));

    // 29.9 s is short of the 30 s time-out, so nothing expires yet.
    clock.advance(29.9);
    manager.fireTimer();
    EXPECT_TRUE(client.failures().isEmpty());
    EXPECT_TRUE(manager.isTimerRunning()) << "still one pending: the timer goes on";

    // 0.2 s more puts the clock at 30.1 s, past the invalidation date.
    clock.advance(0.2);
    manager.fireTimer();
    ASSERT_EQ(client.failures().size(), 1);
    EXPECT_EQ(client.failures()[0].code(), OcuportErrorCaptureRequestTimedOut);
    EXPECT_EQ(client.failures()[0].localizedDescription(),
              "A timeout occurred while capturing an image. The Wi-Fi transfer rates seem to be too low.");
    EXPECT_FALSE(manager.requestForReferenceIdentifier("R1"));
    EXPECT_FALSE(manager.isTimerRunning());
    // The request was removed on expiry, so another fire must not report it a second time.
    manager.fireTimer();
    EXPECT_EQ(client.failures().size(), 1);
}

TEST(PendingRequests, RefuseRequestsWithoutTimeOrIdentifier) {
    OCPPendingRequestsManager manager;
    RecordingClient client;
    // Zero and negative time-outs and an empty reference are all refused. Nothing is stored, and
    // the timer never starts.
    EXPECT_FALSE(manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(&client, nullptr, "R"), 0));
    EXPECT_FALSE(manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(&client, nullptr, "R"), -1));
    EXPECT_FALSE(manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(&client, nullptr, ""), 5));
    EXPECT_FALSE(manager.requestForReferenceIdentifier("R"));
    EXPECT_FALSE(manager.isTimerRunning());
}

TEST(PendingRequests, ExpireEachInItsTurnAndRemovedOnesNever) {
    Clock clock;
    OCPPendingRequestsManager manager;
    manager.setClock([&] { return clock.now; });
    auto a = std::make_shared<OtherRequest>("A");
    auto b = std::make_shared<OtherRequest>("B");
    auto c = std::make_shared<OtherRequest>("C");
    // A is due at 10 s. B is added at 0.5 s and due at 10.5 s. C is removed before it could
    // expire, and a second removal finds nothing.
    manager.addRequest(a, 10);
    clock.advance(0.5);
    manager.addRequest(b, 10);
    manager.addRequest(c, 5);
    EXPECT_TRUE(manager.removeRequestForReferenceIdentifier("C"));
    EXPECT_FALSE(manager.removeRequestForReferenceIdentifier("C"));

    // The clock is now at 10.2 s.
    clock.advance(9.7); // A is due, B not yet
    manager.fireTimer();
    EXPECT_EQ(a->errors.size(), 1);
    // A request that is not a capture request is invalidated with a null error.
    EXPECT_TRUE(a->errors[0].isNull()) << "only capture requests carry the time-out error";
    EXPECT_TRUE(b->errors.isEmpty());
    // At 11.2 s B is past due, while the removed C still gets nothing and A is not reported again.
    clock.advance(1);
    manager.fireTimer();
    EXPECT_EQ(b->errors.size(), 1);
    EXPECT_TRUE(c->errors.isEmpty());
    EXPECT_EQ(a->errors.size(), 1);
}

TEST(PendingRequests, KnowRequestsByExactClass) {
    OCPPendingRequestsManager manager;
    RecordingClient client;
    manager.addRequest(std::make_shared<SpecialCaptureRequest>(&client, nullptr, "S"), 5);
    // The lookup matches the exact class only, so a SpecialCaptureRequest does not count as an
    // OCPPendingCaptureRequest.
    EXPECT_FALSE(manager.hasPendingRequestOfClass<OCPPendingCaptureRequest>());
    EXPECT_TRUE(manager.hasPendingRequestOfClass<SpecialCaptureRequest>());
    manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(&client, nullptr, "P"), 5);
    EXPECT_TRUE(manager.hasPendingRequestOfClass<OCPPendingCaptureRequest>());
    // True here because requests were pending. Afterwards none is found and the timer stops.
    EXPECT_TRUE(manager.removeAllRequests());
    EXPECT_FALSE(manager.hasPendingRequestOfClass<OCPPendingCaptureRequest>());
    EXPECT_FALSE(manager.isTimerRunning());
}

// Uses the real clock and the main loop's timer with 0.05 s time-outs. The first capture object is
// destroyed before expiry. The test expects the kept one to get its failure within 3 s, and the
// request of the destroyed one to be removed as well.
TEST(PendingRequests, TimerFiresOnTheMainLoopAndAGoneCaptureObjectIsNotCalled) {
    OCPPendingRequestsManager manager;
    auto client = std::make_unique<RecordingClient>();
    auto kept = std::make_unique<RecordingClient>();
    manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(client.get(), nullptr, "gone"), 0.05);
    manager.addRequest(std::make_shared<OCPPendingCaptureRequest>(kept.get(), nullptr, "kept"), 0.05);
    client.reset(); // destroyed while its request waits
    ASSERT_TRUE(waitUntil([&] { return !kept->failures().isEmpty(); }, 3000));
    EXPECT_FALSE(manager.requestForReferenceIdentifier("gone"));
}
