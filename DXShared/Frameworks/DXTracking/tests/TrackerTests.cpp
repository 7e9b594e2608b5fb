/*
 * End-to-end tests of the tracker against a local HTTPS collection server. They cover session
 * start and end hits, tracked screen views and events, and the fields every hit carries. They also
 * cover refusals before start or past the per-session limit, queued hits surviving to a later
 * tracker, consent and its withdrawal, a failing server, and the dispatch timer. Each test gets a
 * fresh temporary queue file, a trusted test certificate, and consent set in user defaults.
 * Received bodies are decoded by Python, so the checks do not share the tracker's own encoder.
 */
#include "DXTracker.h"
#include "DXTrackerNetworkUtils.h"
#include "DXTrackerSystemUtils.h"
#include "FormDecoder.h"
#include "LocalHttpServer.h"
#include "SharedCertificate.h"

#include "EventLoopSpin.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Sent as tid. The tests check that hits keep it and that a second start does not replace it.
const QString kAccount = QStringLiteral("UA-123456-78");

// Collects every hitDispatched string and the (sent, failed) pair of each completed dispatch pass,
// for tests to poll.
struct RecordingDelegate : DXTrackerDelegate {
    void hitDispatched(const QString& hit) override { given.append(hit); }
    void trackerDispatchDidComplete(DXTracker*, unsigned long sent, unsigned long failed) override {
        completions.append({sent, failed});
    }
    QStringList given;
    QList<QPair<unsigned long, unsigned long>> completions;
};

using Hit = QMap<QString, QString>;

// A collection host on 127.0.0.1 over TLS, the user's consent given, and a tracker with a
// queue file of its own that sends there.
class TrackerTest : public ::testing::Test {
protected:
    // A missing certificate, python3 or listening server fails the test here, not later as a send
    // error. The client UUID is removed, so each test starts with no identity.
    void SetUp() override {
        QString reason;
        const auto& certificate = nettest::sharedCertificate(&reason);
        ASSERT_TRUE(certificate) << "no TLS server: " << reason.toStdString();
        ASSERT_FALSE(platform::testing::findTool(QStringLiteral("python3")).isEmpty());
        trust = std::make_unique<nettest::TrustCertificate>(certificate->certificate);
        server = std::make_unique<nettest::LocalHttpServer>(certificate);
        ASSERT_TRUE(server->isListening());
        ASSERT_TRUE(dir.isValid());
        setConsent(true);
        defaults().removeObjectForKey(kDXTrackerClientUUIDKey);
    }
    // Destroys the tracker before clearing forced connectivity and the consent and client UUID
    // keys, leaving the defaults as SetUp expects them.
    void TearDown() override {
        tracker.reset();
        DXTrackerNetworkUtils::setConnectivityForTesting(std::nullopt);
        defaults().removeObjectForKey(kDXTrackerConsentAskedKey);
        defaults().removeObjectForKey(kDXTrackerConsentEnabledKey);
        defaults().removeObjectForKey(kDXTrackerClientUUIDKey);
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    static void setConsent(bool enabled) {
        defaults().setBool(true, kDXTrackerConsentAskedKey);
        defaults().setBool(enabled, kDXTrackerConsentEnabledKey);
    }
    QString queuePath() const { return dir.filePath(QStringLiteral("queue.plist")); }
    // Every tracker in a test uses the same queue file with a 100 ms save delay, so a second
    // tracker reads what the first left behind. Requests go to the local server and give up after
    // 5 s.
    std::unique_ptr<DXTracker> makeTracker() {
        auto made = std::make_unique<DXTracker>(std::make_unique<DXTrackerQueue>(queuePath(), 100ms));
        made->setDestinationHost(server->hostAndPort());
        made->setRequestTimeout(5s);
        return made;
    }
    // The hits the server received, decoded by an independent form reader.
    QList<Hit> hits() const {
        QList<QByteArray> bodies;
        for (const nettest::Request& request : server->requests()) {
            bodies << request.body;
        }
        const auto forms = nettest::decodeFormsWithPython(bodies);
        EXPECT_TRUE(forms && forms->size() == bodies.size()) << "every hit is a valid form";
        QList<Hit> decoded;
        for (const nettest::FormFields& fields : forms.value_or(QList<nettest::FormFields>{})) {
            Hit hit;
            for (const auto& [name, value] : fields) {
                EXPECT_FALSE(hit.contains(name)) << "parameter sent twice: " << name.toStdString();
                hit.insert(name, value);
            }
            decoded << hit;
        }
        return decoded;
    }

    std::unique_ptr<nettest::TrustCertificate> trust;
    std::unique_ptr<nettest::LocalHttpServer> server;
    QTemporaryDir dir;
    std::unique_ptr<DXTracker> tracker;
};

} // namespace

// Starting with period 0 sends the session start and a Version event at once. One stored cid is
// shared by every hit. Tracked hits then go out on dispatch in the order tracked, and stopping
// sends the end hit.
TEST_F(TrackerTest, StartSendsTheSessionHitsAtOnceThenTrackedHitsGoOutInOrder) {
    RecordingDelegate delegate;
    tracker = makeTracker();
    tracker->startTrackerWithAccountID(kAccount, 0, &delegate);
    ASSERT_TRUE(tracker->isStarted());
    // Two requests: the session start and the Version event.
    ASSERT_TRUE(server->waitForRequests(2));
    tracker->waitUntilIdle();

    const nettest::Request first = server->requests().first();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path(), QStringLiteral("/collect"));
    EXPECT_EQ(first.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(first.header("Content-Length").toInt(), first.body.size());
    // User-Agent is the tracker name and version, then os, OS name and locale in parentheses.
    EXPECT_EQ(first.header("User-Agent"), QStringLiteral("DXTracker/1.0b1 (X11; %1; %2)")
                                              .arg(DXTrackerSystemUtils::osName(), DXTrackerSystemUtils::locale())
                                              .toUtf8());

    QList<Hit> sent = hits();
    ASSERT_EQ(sent.size(), 2);
    const QString cid = sent[0].value(QStringLiteral("cid"));
    // cid must be an uppercase hyphenated UUID of 8-4-4-4-12 hex digits.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(cid).hasMatch());
    EXPECT_EQ(defaults().stringForKey(kDXTrackerClientUUIDKey), cid) << "the identifier is kept";
    for (const Hit& hit : sent) {
        EXPECT_EQ(hit.value(QStringLiteral("v")), QStringLiteral("1"));
        EXPECT_EQ(hit.value(QStringLiteral("tid")), kAccount);
        EXPECT_EQ(hit.value(QStringLiteral("cid")), cid);
        EXPECT_EQ(hit.value(QStringLiteral("aip")), QStringLiteral("1"));
        EXPECT_EQ(hit.value(QStringLiteral("an")), DXTrackerSystemUtils::appName());
        EXPECT_EQ(hit.value(QStringLiteral("av")), DXTrackerSystemUtils::appVersion());
        EXPECT_EQ(hit.value(QStringLiteral("sr")), QStringLiteral("0x0"));
        EXPECT_TRUE(hit.contains(QStringLiteral("ul")) && hit.contains(QStringLiteral("sd")));
        EXPECT_GE(hit.value(QStringLiteral("qt")).toLongLong(), 0);
        EXPECT_GT(hit.value(QStringLiteral("z")).toLongLong(), 1600000000000LL);
    }
    EXPECT_EQ(sent[0].value(QStringLiteral("t")), QStringLiteral("event"));
    EXPECT_EQ(sent[0].value(QStringLiteral("sc")), QStringLiteral("start"));
    EXPECT_EQ(sent[0].value(QStringLiteral("ec")), QStringLiteral("Device"));
    EXPECT_EQ(sent[0].value(QStringLiteral("el")), DXTrackerSystemUtils::model());
    EXPECT_EQ(sent[1].value(QStringLiteral("ec")), QStringLiteral("Version"));
    EXPECT_EQ(sent[1].value(QStringLiteral("el")), DXTrackerSystemUtils::osVersion());
    EXPECT_EQ(sent[1].value(QStringLiteral("ev")), QStringLiteral("1"));
    // An empty action is left out instead of being sent as an empty ea.
    EXPECT_FALSE(sent[1].contains(QStringLiteral("ea")));
    // Counts hits sent in this session: the two start hits.
    EXPECT_EQ(tracker->hitsPerSession(), 2u);
    // Two completion calls arrive for the start. The later one counts both session hits as sent
    // and none as failed.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate.completions.size() == 2; }));
    EXPECT_EQ(delegate.completions.last(), qMakePair(2ul, 0ul));

    // A user-chosen label with form delimiters stays one value and adds no parameter.
    server->clearRequests();
    // Both calls only queue. dispatch sends them, in the order they were tracked.
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("Document")));
    EXPECT_TRUE(tracker->trackEvent(QStringLiteral("DocumentPreset"), QStringLiteral("PAL & co=#1+2&tid=UA-0-0")));
    EXPECT_TRUE(tracker->dispatch());
    ASSERT_TRUE(server->waitForRequests(2));
    tracker->waitUntilIdle();
    sent = hits();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("t")), QStringLiteral("appview"));
    EXPECT_EQ(sent[0].value(QStringLiteral("cd")), QStringLiteral("Document"));
    EXPECT_EQ(sent[1].value(QStringLiteral("ec")), QStringLiteral("DocumentPreset"));
    // The label decodes back unchanged and tid is still the account, so the embedded &tid= added
    // no parameter.
    EXPECT_EQ(sent[1].value(QStringLiteral("el")), QStringLiteral("PAL & co=#1+2&tid=UA-0-0"));
    EXPECT_EQ(sent[1].value(QStringLiteral("tid")), kAccount);

    // Stopping sends the session's end; the next tracker (the next launch) keeps the cid.
    server->clearRequests();
    // stopTracker clears isStarted at once and sends the end hit without a dispatch call.
    tracker->stopTracker();
    EXPECT_FALSE(tracker->isStarted());
    ASSERT_TRUE(server->waitForRequests(1));
    tracker->waitUntilIdle();
    sent = hits();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(QStringLiteral("sc")), QStringLiteral("end"));
    EXPECT_EQ(sent[0].value(QStringLiteral("tid")), kAccount);
    // A new tracker on the same defaults reads the stored cid before any start.
    tracker = makeTracker();
    EXPECT_EQ(tracker->clientUUID(), cid);
}

// Before start, track calls fail with the not-started error in the tracker's domain. After a
// start, an empty page name fails with a missing-parameter error. A second start changes neither
// the account nor the period and queues no second pair of session hits.
TEST_F(TrackerTest, RefusedCallsAndARepeatedStart) {
    tracker = makeTracker();
    platform::Error error;
    EXPECT_FALSE(tracker->trackPageview(QStringLiteral("About"), &error));
    EXPECT_EQ(error.domain(), kDXTrackerErrorDomain);
    EXPECT_EQ(error.code(), 0xBADA55);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("DXTracker not Started."));
    EXPECT_FALSE(tracker->trackEvent(QStringLiteral("Blinking"), QString(), QStringLiteral("On"), 1, &error));
    EXPECT_EQ(error.code(), 0xBADA55);

    DXTrackerNetworkUtils::setConnectivityForTesting(false); // keep the hits queued
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    EXPECT_FALSE(tracker->trackPageview(QString(), &error));
    EXPECT_EQ(error.code(), 195946409);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Missing parameter pageURL"));

    tracker->startTrackerWithAccountID(QStringLiteral("UA-999999-99"), 30, nullptr);
    EXPECT_EQ(tracker->accountID(), kAccount);
    EXPECT_EQ(tracker->dispatchPeriod(), 0);
    // 2 is the first start's start and Version hits, still queued because connectivity is off. A
    // second session start would have made 4.
    EXPECT_EQ(tracker->queue().count(), 2) << "no second session start";
    EXPECT_EQ(server->requestCount(), 0);
}

// In a dry run, the 2 session hits plus 498 events reach the 500-hit session limit without any
// request. Past it, events are refused while screen views still queue. The next dispatch counts
// one failure, empties the queue, leaves the count at 500 and passes the delegate a null hit
// string.
TEST_F(TrackerTest, FiveHundredHitsPerSessionThenEventsAreRefusedAndTheQueueDropped) {
    RecordingDelegate delegate;
    tracker = makeTracker();
    // Hits count as sent, yet nothing reaches the server.
    tracker->setDryRun(true);
    tracker->startTrackerWithAccountID(kAccount, 0, &delegate);
    tracker->waitUntilIdle();
    EXPECT_EQ(tracker->hitsPerSession(), 2u);
    // 498 plus the 2 session hits already counted is exactly 500.
    for (int i = 0; i < 498; ++i) {
        ASSERT_TRUE(tracker->trackEvent(QStringLiteral("OnionSkinning"), QString::number(i)));
    }
    EXPECT_TRUE(tracker->dispatch());
    tracker->waitUntilIdle();
    EXPECT_EQ(tracker->hitsPerSession(), 500u);
    EXPECT_EQ(tracker->hitsFailure(), 0u);
    EXPECT_EQ(server->requestCount(), 0) << "a dry run sends nothing";

    platform::Error error;
    EXPECT_FALSE(tracker->trackEvent(QStringLiteral("Blinking"), QString(), QStringLiteral("On"), 1, &error));
    EXPECT_EQ(error.code(), 0xBAD5704E);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Max reqeust per session reached (500 Reqeust/session)."));
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("About"))) << "screen views are still queued";
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("Help")));
    EXPECT_TRUE(tracker->dispatch());
    tracker->waitUntilIdle();
    // One failure for the pass, though two views were queued.
    EXPECT_EQ(tracker->hitsFailure(), 1u);
    EXPECT_TRUE(tracker->queue().isEmpty()) << "the send drops the whole queue";
    EXPECT_EQ(tracker->hitsPerSession(), 500u);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate.given.size() == 1; }));
    // hitDispatched was called exactly once, for the dropped pass, and with a null string rather
    // than a form.
    EXPECT_TRUE(delegate.given.first().isNull());
}

// Four hits queued offline (start, Version, a page view and an event) stay in the file when the
// tracker is destroyed without being stopped. The next tracker loads them before it starts. Its
// start sends them first, then its own start and Version: six requests in that order.
TEST_F(TrackerTest, QueuedHitsSurviveTheProcessAndGoOutFirstInOrder) {
    // First run: offline, and the program ends without stopping the tracker.
    DXTrackerNetworkUtils::setConnectivityForTesting(false);
    tracker = makeTracker();
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("Document")));
    EXPECT_TRUE(tracker->trackEvent(QStringLiteral("CloseDocument"), QStringLiteral("FramesCount"), 12));
    tracker->waitUntilIdle();
    EXPECT_EQ(tracker->queue().count(), 4);
    // Destroying the tracker without stopTracker stands for the program ending.
    tracker.reset();
    EXPECT_EQ(server->requestCount(), 0);

    // Second run: online.
    DXTrackerNetworkUtils::setConnectivityForTesting(std::nullopt);
    tracker = makeTracker();
    EXPECT_EQ(tracker->queue().count(), 4);
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    ASSERT_TRUE(server->waitForRequests(6));
    tracker->waitUntilIdle();
    const QList<Hit> sent = hits();
    ASSERT_EQ(sent.size(), 6);
    const QStringList kinds = [&] {
        QStringList k;
        for (const Hit& hit : sent) {
            // Each hit is named by sc, else cd, else ec, so one list shows both sessions and the
            // tracked hits.
            k << hit.value(QStringLiteral("sc"), hit.value(QStringLiteral("cd"), hit.value(QStringLiteral("ec"))));
        }
        return k;
    }();
    EXPECT_EQ(kinds, (QStringList{"start", "Version", "Document", "CloseDocument", "start", "Version"}));
    // The value 12 given to CloseDocument survived the queue file.
    EXPECT_EQ(sent[3].value(QStringLiteral("ev")), QStringLiteral("12"));
    EXPECT_TRUE(tracker->queue().isEmpty());
}

// Without consent, start does nothing and tracking fails, and enabled alone is not enough unless
// asked is also set. Withdrawing consent while the tracker runs empties its queue and deletes the
// stored client UUID. Later tracking, dispatch and stop send nothing and store no new UUID.
TEST_F(TrackerTest, NothingIsSentWithoutConsentAndWithdrawalForgetsTheIdentity) {
    setConsent(false);
    tracker = makeTracker();
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    EXPECT_FALSE(tracker->isStarted());
    EXPECT_FALSE(tracker->trackEvent(QStringLiteral("Blinking"), QStringLiteral("On")));
    defaults().removeObjectForKey(kDXTrackerConsentAskedKey);
    defaults().setBool(true, kDXTrackerConsentEnabledKey);
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    EXPECT_FALSE(tracker->isStarted()) << "enabled without ever being asked is no consent";

    // Consent given, hits waiting offline, then withdrawn.
    setConsent(true);
    DXTrackerNetworkUtils::setConnectivityForTesting(false);
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    ASSERT_TRUE(tracker->isStarted());
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("Preferences")));
    EXPECT_FALSE(tracker->clientUUID().isEmpty());
    // Three queued: the session start, Version, and the Preferences view.
    EXPECT_EQ(tracker->queue().count(), 3);
    // Withdrawal acts through the defaults alone, with no call on the tracker.
    setConsent(false);
    EXPECT_TRUE(tracker->queue().isEmpty());
    EXPECT_FALSE(defaults().objectForKey(kDXTrackerClientUUIDKey).isValid());
    DXTrackerNetworkUtils::setConnectivityForTesting(std::nullopt);
    // trackEvent still returns true after withdrawal, though nothing is sent.
    EXPECT_TRUE(tracker->trackEvent(QStringLiteral("Blinking"), QStringLiteral("Off")));
    tracker->dispatch();
    tracker->stopTracker();
    tracker->waitUntilIdle();
    EXPECT_EQ(server->requestCount(), 0);
    EXPECT_FALSE(defaults().objectForKey(kDXTrackerClientUUIDKey).isValid());
}

// The server answers 500 to every request. After the first hit fails, no further request is made
// in that pass, and nothing counts toward hitsPerSession.
TEST_F(TrackerTest, ARefusedHitIsDroppedAndEndsThePass) {
    server->setHandler([](const nettest::Request&) { return nettest::Reply{500, "text/plain", "no"}; });
    tracker = makeTracker();
    tracker->startTrackerWithAccountID(kAccount, 0, nullptr);
    ASSERT_TRUE(server->waitForRequests(1));
    tracker->waitUntilIdle();
    EXPECT_EQ(tracker->hitsFailure(), 1u);
    EXPECT_EQ(tracker->hitsPerSession(), 0u);
    EXPECT_EQ(tracker->queue().count(), 1) << "the failed start hit is gone, the pass ended";
    EXPECT_EQ(server->requestCount(), 1);
}

// With a dispatch period of 0.2, the session hits still go out at start. Hits tracked later go out
// on the next timer tick, without a dispatch call.
TEST_F(TrackerTest, TheDispatchTimerSendsWhatWasTrackedSinceTheLastPeriod) {
    tracker = makeTracker();
    tracker->startTrackerWithAccountID(kAccount, 0.2, nullptr);
    ASSERT_TRUE(server->waitForRequests(2)) << "the session hits go out at once, not at the first tick";
    tracker->waitUntilIdle();
    EXPECT_TRUE(tracker->trackPageview(QStringLiteral("SidebarRecording")));
    EXPECT_TRUE(tracker->trackEvent(QStringLiteral("TimelapseState"), QStringLiteral("On")));
    // No dispatch call: the next tick sends them.
    ASSERT_TRUE(server->waitForRequests(4, 3s));
    tracker->waitUntilIdle();
    const QList<Hit> sent = hits();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[2].value(QStringLiteral("cd")), QStringLiteral("SidebarRecording"));
    EXPECT_EQ(sent[3].value(QStringLiteral("el")), QStringLiteral("On"));
    tracker->stopTracker();
    tracker->waitUntilIdle();
    // The end hit sent by stopTracker is the fifth request overall.
    ASSERT_TRUE(server->waitForRequests(5));
    EXPECT_EQ(hits().last().value(QStringLiteral("sc")), QStringLiteral("end"));
}
