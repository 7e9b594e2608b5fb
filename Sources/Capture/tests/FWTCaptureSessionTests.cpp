// The session queue: one session runs, one waiting session starts late, two or more waiting
// ones are dropped, a stop-all keeps the running one, a session ends once, a cancelled one
// is silent, and sounds follow the switches.
#include "FWTCaptureTestSupport.h"

namespace {

using namespace capturetest;

struct SessionFixture : ::testing::Test {
    // Capture and time-lapse sounds are on and the disk-space default is zero for each test;
    // TearDown removes all three keys.
    void SetUp() override {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setBool(true, FWTPlayCaptureFeedbackSoundKey);
        defaults.setBool(true, FWTPlayTimeLapseFeedbackSoundKey);
        defaults.setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        window = std::make_unique<Window>();
        window->selectScripted();
        source = window->scripted();
        source->manual = true; // each capture waits until the test finishes it
    }
    void TearDown() override {
        window.reset();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(FWTPlayCaptureFeedbackSoundKey);
        defaults.removeObjectForKey(FWTPlayTimeLapseFeedbackSoundKey);
        defaults.removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    }
    // Creates and starts a manual session. The shared_ptr lets the test keep the session after the
    // stack lets go of it.
    std::shared_ptr<FWTCaptureSession> press() {
        auto session = window->controller->createManualSessionWithCurrentSettings();
        session->startSession();
        return session;
    }
    FWTCaptureSessionStack& stack() { return *window->controller->sessionStack(); }

    ServiceRecorder services;
    std::unique_ptr<Window> window;
    ScriptedSource* source = nullptr;
};

TEST_F(SessionFixture, BacklogScenarios) {
    // Each row states how many sessions are asked for while the first runs and what the movie
    // should hold afterwards.
    const struct {
        const char* name;
        int waiting;          // sessions asked for while the first runs
        bool stopAllBetween;  // a stop-all session after them
        int framesAfterFirst; // frames in the movie once the first (and a started one) end
    } cases[] = {
        {"one waiting session starts late", 1, false, 2},
        {"two waiting sessions are both dropped", 2, false, 1},
        {"three waiting sessions are all dropped", 3, false, 1},
        {"stop-all drops the waiting, keeps the running", 2, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window with its own file: waiting + 10 × stopAll gives backlog-1,
        // -2, -3 and -12.
        window = std::make_unique<Window>(64, 48, 12, QString("backlog-%1.mov").arg(c.waiting + 10 * c.stopAllBetween));
        window->selectScripted();
        source = window->scripted();
        source->manual = true;
        auto first = press();
        // The first press starts at once and becomes the active session.
        ASSERT_EQ(stack().activeSession(), first);
        std::vector<std::shared_ptr<FWTCaptureSession>> waiting;
        for (int i = 0; i < c.waiting; ++i)
            waiting.push_back(press());
        // The pending list also holds the running session: 1 + waiting, e.g. 3 with two waiting.
        EXPECT_EQ(int(stack().pendingSessions().size()), 1 + c.waiting);
        if (c.stopAllBetween) {
            // The stop-all session leaves only the running one in the list.
            window->controller->createStopPendingSessionsSessionWithCurrentSettings()->startSession();
            ASSERT_EQ(stack().pendingSessions().size(), 1u);
            EXPECT_EQ(stack().pendingSessions().front(), first);
            EXPECT_EQ(stack().activeSession(), first);
        }
        // Once the first ends, a single waiting session starts at once, while two or more are all
        // dropped.
        source->finishCapture(); // the first ends
        if (c.waiting == 1 && !c.stopAllBetween) {
            ASSERT_EQ(stack().activeSession(), waiting.front()); // started at once
            EXPECT_TRUE(waiting.front()->beginTime().has_value());
            source->finishCapture();
        }
        EXPECT_EQ(stack().activeSession(), nullptr);
        EXPECT_TRUE(stack().pendingSessions().empty());
        // Two frames when the single waiting session also ran, one otherwise.
        EXPECT_EQ(int(window->movie.frameCount()), c.framesAfterFirst);
        for (const auto& s : waiting) {
            if (!(c.waiting == 1 && !c.stopAllBetween)) {
                EXPECT_FALSE(s->beginTime().has_value()); // dropped: never begun, never ended
                EXPECT_FALSE(s->sessionDone());
            }
        }
        // The source's capture calls match the frames, so dropped sessions never reached the
        // source.
        EXPECT_EQ(source->captureCalls, c.framesAfterFirst);
    }
}

TEST_F(SessionFixture, ManualCaptureSoundsAndSpeechPause) {
    press();
    // A press counts one speech pause and plays the start sound; finishing the capture adds the
    // end sound and one resume.
    EXPECT_EQ(services.pauses, 1);
    EXPECT_EQ(services.sounds, QStringList{"CaptureStart"});
    source->finishCapture();
    EXPECT_EQ(services.sounds, (QStringList{"CaptureStart", "CaptureEnd"}));
    EXPECT_EQ(services.resumes, 1);
    EXPECT_EQ(window->movie.frameCount(), 1u);
    EXPECT_GE(source->averageCaptureTime(), 0.0); // fed by the end
}

TEST_F(SessionFixture, EndingTwiceHasNoSecondEffect) {
    auto session = press();
    source->finishCapture();
    const QStringList sounds = services.sounds;
    // The session has already ended through finishCapture, so this second end adds no sound, no
    // resume and no error.
    session->endSession();
    EXPECT_EQ(services.sounds, sounds);
    EXPECT_EQ(services.resumes, 1);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(SessionFixture, CancelledSessionEndsSilentlyOnTheNextLookUp) {
    auto session = press();
    services.sounds.clear();
    // Cancelling only marks the session; it is not done until the running-session look-up below
    // ends it.
    session->cancelSession();
    EXPECT_TRUE(session->isSessionCanceled());
    EXPECT_FALSE(session->sessionDone());
    EXPECT_EQ(window->controller->runningSession(), nullptr); // the look-up ends it
    EXPECT_TRUE(session->sessionDone());
    // A cancelled session plays no sound when it ends.
    EXPECT_TRUE(services.sounds.isEmpty());
    EXPECT_EQ(stack().activeSession(), nullptr);
}

TEST_F(SessionFixture, SoundsOffMeansNoSoundEvenForTimeLapse) {
    // The window is rebuilt after the change so its controller sees capture sounds off. The
    // time-lapse key stays true, yet time-lapse shots stay silent too.
    window.reset();
    platform::UserDefaults::standardUserDefaults().setBool(false, FWTPlayCaptureFeedbackSoundKey);
    window = std::make_unique<Window>();
    window->selectScripted();
    source = window->scripted();
    // This new source is not set to manual, so each session ends once settle runs.
    for (int type : {FWTCaptureSessionTypeManual, FWTCaptureSessionTypeTimeLapse}) {
        auto session = type == FWTCaptureSessionTypeManual
                           ? window->controller->createManualSessionWithCurrentSettings()
                           : window->controller->createTimeLapseSessionWithCurrentSettings();
        session->startSession();
        Window::settle();
        EXPECT_TRUE(session->sessionDone());
    }
    EXPECT_TRUE(services.sounds.isEmpty());
    // One frame for each of the two sessions.
    EXPECT_EQ(window->movie.frameCount(), 2u);
}

TEST_F(SessionFixture, TimeLapseShotBeepsWhenAskedAndLogsItsError) {
    source->manual = false;
    // The source reports error 1008 after the shot has begun, not at the start.
    source->laterError = FWTCaptureSourceError::captureErrorWithCode(1008);
    auto session = window->controller->createTimeLapseSessionWithCurrentSettings();
    session->startSession();
    // A time-lapse shot beeps as it starts; the failure adds the CaptureZonk sound once it
    // arrives.
    EXPECT_EQ(services.sounds, QStringList{"CaptureBeep"});
    Window::settle();
    EXPECT_TRUE(session->sessionDone());
    EXPECT_EQ(services.sounds, (QStringList{"CaptureBeep", "CaptureZonk"}));
    EXPECT_TRUE(services.errors.empty()); // a time-lapse shot's error is only logged
    EXPECT_EQ(window->movie.frameCount(), 0u);
}

TEST_F(SessionFixture, NotCriticalErrorBeepsCriticalOneIsShown) {
    // A preview while the live preview runs: 1003, not critical.
    window->controller->createPreviewSessionWithCurrentSettings(); // null while live
    auto preview = window->controller->createManualSession();
    preview->setCaptureType(FWTCaptureSessionTypePreview);
    preview->startSession();
    EXPECT_EQ(preview->captureError().code(), 1003);
    // A non-critical error only beeps; nothing is presented.
    EXPECT_EQ(services.beeps, 1);
    EXPECT_TRUE(services.errors.empty());
    // A refusal with the source's error: shown.
    source->refusal = FWTCaptureSourceError::captureErrorWithCode(1002);
    press();
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors.front().code(), 1002);
}

TEST_F(SessionFixture, SessionThatAlreadyCarriesAnErrorEndsWithoutBeginningAndLeavesTheQueue) {
    auto session = window->controller->createManualSession();
    // A session that already carries an error ends at start without a begin time and never joins
    // the queue.
    session->setCaptureError(FWTCaptureSourceError::captureErrorWithCode(1000));
    session->startSession();
    EXPECT_TRUE(session->sessionDone());
    EXPECT_FALSE(session->beginTime().has_value());
    EXPECT_TRUE(stack().pendingSessions().empty());
    // The next two presses behave as if nothing had happened.
    press();
    auto second = press();
    source->finishCapture();
    EXPECT_EQ(stack().activeSession(), second);
}

TEST_F(SessionFixture, AveragesFollowTheClock) {
    source->manual = true;
    press();
    // Half a second between press and finish gives a capture time of 0.5, which replaces the
    // starting −1.
    window->clock->advanceSeconds(0.5);
    source->finishCapture();
    EXPECT_DOUBLE_EQ(source->averageCaptureTime(), 0.5); // the first replaces −1
    press();
    window->clock->advanceSeconds(0.25);
    source->finishCapture();
    // The next sample, 0.25, is weighted 0.2 against 0.8 for the old average: 0.05 + 0.4 = 0.45.
    EXPECT_DOUBLE_EQ(source->averageCaptureTime(), 0.2 * 0.25 + 0.8 * 0.5);
}

} // namespace
