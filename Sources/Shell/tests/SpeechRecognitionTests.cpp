/*
 * Tests that speech commands follow the speech preference. SetUp installs a factory that gives
 * FWTSpeechRecognition a FakeRecognizer sharing one Log, so a test can read the phrases and the
 * order of setPhrases, startListening and stopListening calls even after set-up has replaced a
 * recogniser, and can make any of those calls fail. The fixture's table holds four records. The
 * fake's hearBegin and hearEnd drive the recogniser callbacks, and the responder records the
 * actions and statuses that result. TearDown resets FWTSpeechRecognition so the next test starts
 * from scratch.
 */
#include "FWTSpeechRecognition.h"
#include "ShellTestFixture.h"
#include "SpeechRecognizer.h"

#include <memory>

using namespace shelltest;

namespace {

// A recogniser that remembers what it was told and fails where the test says.
class FakeRecognizer final : public platform::SpeechRecognizer {
public:
    // The fixture and every fake hold the same Log, so it outlives any recogniser that set-up
    // destroys. calls keeps the order of calls, phrases keeps the last list handed in, and the
    // fail flags choose which calls answer false.
    struct Log {
        QStringList phrases;
        QStringList calls;
        bool failStart = false;
        bool failStop = false;
        bool failPhrases = false;
    };
    explicit FakeRecognizer(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    // The phrases are stored even when failPhrases is set, so a test still sees what was offered.
    bool setPhrases(const QStringList& phrases, platform::Error*) override {
        m_log->calls << QStringLiteral("phrases");
        m_log->phrases = phrases;
        return !m_log->failPhrases;
    }
    // m_listening takes the start's result, so a failed start leaves isListening false.
    bool startListening(platform::Error*) override {
        m_log->calls << QStringLiteral("start");
        m_listening = !m_log->failStart;
        return m_listening;
    }
    // Stopping always clears m_listening, even when failStop makes the call report failure.
    bool stopListening(platform::Error*) override {
        m_log->calls << QStringLiteral("stop");
        m_listening = false;
        return !m_log->failStop;
    }
    bool isListening() const override { return m_listening; }

    // These forward to the base class callbacks and stand in for the platform hearing an utterance
    // begin and end.
    void hearBegin() { callbacks().utteranceBegan(); }
    void hearEnd(bool ok, const QString& phrase) { callbacks().utteranceEnded(ok, phrase); }

private:
    std::shared_ptr<Log> m_log;
    bool m_listening = false;
};

class SpeechCommands : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        log = std::make_shared<FakeRecognizer::Log>();
        // The lambda reads the fixture's log at each call, so every recogniser made shares one
        // Log. made counts them and reaches 2 after two set-ups with speech on.
        FWTSpeechRecognition::setRecognizerFactory([this] {
            ++made;
            return std::make_unique<FakeRecognizer>(log);
        });
        // The boolean after each name decides whether the record's phrase is offered: Time
        // Display, with false, never reaches the phrase list.
        setTable(table({{
            menuRecord(QStringLiteral("Capture Frame"), 4001, true, {}, QStringLiteral("capture")),
            menuRecord(QStringLiteral("Loop"), 4008, true, {}, QStringLiteral("loop")),
            itemRecord(QStringLiteral("Undo"), QStringLiteral("undo:"), true, {}, QStringLiteral("undo")),
            itemRecord(QStringLiteral("Time Display"), QStringLiteral("toggleTimeHUD:"), false, {},
                       QStringLiteral("time display")),
        }}));
        // The Loop item is disabled in the menu (nothing to loop, say).
        responder.disabledTags = {4008};
        // Revalidates so the disabled tag 4008 is in effect before any test body runs.
        revalidate();
    }
    void TearDown() override {
        // Resets the speech state first so no recogniser or factory carries over into the next
        // test.
        FWTSpeechRecognition::resetForTesting();
        ShellFixture::TearDown();
    }
    void setSpeech(int value) {
        platform::UserDefaults::standardUserDefaults().setInteger(value, FWTSpeechRecognition::SpeechRecognitionKey);
    }
    // The cast holds because the only factory installed here makes FakeRecognizer. recognizer()
    // answers null while speech is off, so callers check before use.
    FakeRecognizer* fake() { return static_cast<FakeRecognizer*>(FWTSpeechRecognition::recognizer()); }

    std::shared_ptr<FakeRecognizer::Log> log;
    int made = 0;
};

// With the preference at 0, no recogniser is made, and pause and resume find nothing to call, so
// the log stays empty.
TEST_F(SpeechCommands, OffLeavesNoRecognizerAndPauseAndResumeDoNothing) {
    setSpeech(0);
    FWTSpeechRecognition::setupSpeechRecognition();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(FWTSpeechRecognition::recognizer(), nullptr);
    FWTSpeechRecognition::pauseListening();
    FWTSpeechRecognition::resumeListening();
    EXPECT_TRUE(log->calls.isEmpty());
}

TEST_F(SpeechCommands, OnListensForTheEnabledPhrasesAndSetUpRebuilds) {
    setSpeech(1);
    FWTSpeechRecognition::setupSpeechRecognition();
    ASSERT_NE(fake(), nullptr);
    // Phrases of enabled records only, in table order.
    EXPECT_EQ(log->phrases, QStringList({QStringLiteral("capture"), QStringLiteral("loop"), QStringLiteral("undo")}));
    // The grammar is set before listening starts.
    EXPECT_EQ(log->calls, QStringList({QStringLiteral("phrases"), QStringLiteral("start")}));
    EXPECT_TRUE(fake()->isListening());

    // A record disabled in the preferences leaves the phrase list at the next set-up, which
    // first tears the old recogniser down.
    setTable(table({{menuRecord(QStringLiteral("Capture Frame"), 4001, false, {}, QStringLiteral("capture")),
                     itemRecord(QStringLiteral("Undo"), QStringLiteral("undo:"), true, {}, QStringLiteral("undo"))}}));
    log->calls.clear();
    // A second set-up stops the old recogniser and then builds a new one, so made becomes 2 and
    // calls read stop, phrases, start.
    FWTSpeechRecognition::setupSpeechRecognition();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(log->calls, QStringList({QStringLiteral("stop"), QStringLiteral("phrases"), QStringLiteral("start")}));
    EXPECT_EQ(log->phrases, QStringList({QStringLiteral("undo")}));

    // Turned off, set-up leaves it stopped and gone.
    setSpeech(0);
    log->calls.clear();
    // With speech off, the only call is stop, and no recogniser remains afterwards.
    FWTSpeechRecognition::setupSpeechRecognition();
    EXPECT_EQ(log->calls, QStringList({QStringLiteral("stop")}));
    EXPECT_EQ(FWTSpeechRecognition::recognizer(), nullptr);
}

TEST_F(SpeechCommands, PauseAndResumeAroundACaptureSession) {
    setSpeech(1);
    FWTSpeechRecognition::setupSpeechRecognition();
    log->calls.clear();
    // Pause stops and resume starts the same recogniser; neither call builds a new one.
    FWTSpeechRecognition::pauseListening();
    EXPECT_FALSE(fake()->isListening());
    FWTSpeechRecognition::resumeListening();
    EXPECT_TRUE(fake()->isListening());
    EXPECT_EQ(log->calls, QStringList({QStringLiteral("stop"), QStringLiteral("start")}));
}

TEST_F(SpeechCommands, FailuresLeaveSpeechOffWithoutBreakingAnything) {
    setSpeech(1);
    // The failed start is tolerated: the recogniser is kept but does not listen.
    log->failStart = true; // no microphone
    FWTSpeechRecognition::setupSpeechRecognition();
    ASSERT_NE(fake(), nullptr);
    EXPECT_FALSE(fake()->isListening());
    // Resume fails again; it is logged and nothing else happens.
    FWTSpeechRecognition::resumeListening();
    EXPECT_FALSE(fake()->isListening());
    EXPECT_TRUE(responder.received.isEmpty());

    log->failStart = false;
    log->failPhrases = true;
    log->calls.clear();
    // With failPhrases set, this set-up stops the old recogniser and offers the phrases, then
    // gives up before calling start.
    FWTSpeechRecognition::setupSpeechRecognition();
    // A refused grammar ends the set-up before listening starts.
    EXPECT_EQ(log->calls, QStringList({QStringLiteral("stop"), QStringLiteral("phrases")}));
}

TEST_F(SpeechCommands, HeardPhrasesRunTheirRecordAndReportAStatus) {
    setSpeech(1);
    FWTSpeechRecognition::setupSpeechRecognition();
    ASSERT_NE(fake(), nullptr);
    // Each row gives the ok flag and phrase passed to utteranceEnded, the first action the
    // responder receives, and the status that follows the listening status.
    const struct {
        bool ok;
        const char* phrase;
        const char* action; // what the responder receives, "" for nothing
        const char* status;
    } rows[] = {
        {true, "capture", "captureButtonPressed", "capture"},
        {true, "Undo", "undo", "Undo"},
        // A menu command whose item is disabled still runs when spoken.
        {true, "loop", "playBackLoopModeChanged", "loop"},
        // A disabled record is not spoken.
        {true, "time display", "", "not recognized"},
        {true, "zoom", "", "not recognized"},
        // Speech that the recogniser rejected as no phrase.
        {true, "", "", "not recognized"},
        {false, "", "", ""},
    };
    // Every utterance gives two statuses: SpeechListeningStatus when it begins and the row's
    // status when it ends. The "Undo" row shows that matching ignores case and that the status
    // echoes the heard text. With ok false, the second status is an empty string.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phrase);
        responder.received.clear();
        responder.statuses.clear();
        fake()->hearBegin();
        fake()->hearEnd(row.ok, QString::fromUtf8(row.phrase));
        // value(0) answers an empty string when nothing was received, which is what the rows with
        // "" expect.
        EXPECT_EQ(responder.received.value(0), QString::fromUtf8(row.action));
        EXPECT_EQ(responder.statuses,
                  QStringList({FWTSpeechRecognition::SpeechListeningStatus, QString::fromUtf8(row.status)}));
    }
}

} // namespace
