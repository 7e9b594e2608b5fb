/*
 * Tests PocketSphinxRecognizer end to end, with a PlayedFeed in place of the microphone.
 * makeRecognizer wires callbacks that log each report as text and note whether it arrived on the
 * application's main thread. settle ends the audio, waits for the worker and then processes the
 * main thread's events, so the queued reports are delivered before the test checks them. The tests
 * cover reporting, stopping and resuming, and a feed that refuses to start.
 */
#include "PocketSphinxRecognizer.h"
#include "SpokenPhrases.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

using platform::AudioFeed;
using platform::PocketSphinxRecognizer;

namespace {

// Stands in for the microphone: the test plays samples into it.
class PlayedFeed final : public AudioFeed {
public:
    // With refuse set, start fails with code 10 in SpeechErrorDomain and stores no sink, so
    // isRunning stays false.
    bool start(Sink sink, platform::Error* error) override {
        if (refuse) {
            if (error) {
                *error = platform::Error::withDescription(platform::SpeechErrorDomain, 10,
                                                          QStringLiteral("There is no microphone"));
            }
            return false;
        }
        m_sink = std::move(sink);
        return true;
    }
    // Stopping means dropping the sink; isRunning and play both follow it.
    void stop() override { m_sink = nullptr; }
    bool isRunning() const override { return m_sink != nullptr; }

    void play(const std::vector<int16_t>& samples) {
        // Stops as soon as the sink is gone; each chunk is a copy of up to 1600 samples, with the
        // last one shorter.
        for (size_t at = 0; at < samples.size() && m_sink; at += 1600) {
            m_sink(std::vector<int16_t>(samples.begin() + at, samples.begin() + std::min(samples.size(), at + 1600)));
        }
    }

    bool refuse = false;

private:
    Sink m_sink;
};

struct Reports {
    QStringList events; // "began", or "ended:<phrase>"
    bool onMainThread = true;
};

std::unique_ptr<PocketSphinxRecognizer> makeRecognizer(PlayedFeed*& feed, Reports& reports) {
    auto owned = std::make_unique<PlayedFeed>();
    feed = owned.get();
    auto recognizer = std::make_unique<PocketSphinxRecognizer>(std::move(owned));
    platform::SpeechRecognizer::Callbacks callbacks;
    callbacks.utteranceBegan = [&reports] {
        // The &= keeps onMainThread false once any report has arrived on another thread.
        reports.onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        reports.events << QStringLiteral("began");
    };
    callbacks.utteranceEnded = [&reports](bool ok, const QString& phrase) {
        reports.onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        // An ok of false is logged as "failed", so it could not pass for a phrase.
        reports.events << (ok ? QStringLiteral("ended:") + phrase : QStringLiteral("failed"));
    };
    recognizer->setCallbacks(callbacks);
    return recognizer;
}

void settle(PocketSphinxRecognizer& recognizer) {
    // The queued finish ends the utterance, waitUntilDecoded returns once the worker has run it,
    // and processEvents then delivers the posted reports; without that last step events would stay
    // empty.
    recognizer.finishAudio();
    recognizer.waitUntilDecoded();
    QCoreApplication::processEvents();
}

TEST(PocketSphinxRecognizer, ReportsUtterancesOnTheMainThread) {
    PlayedFeed* feed = nullptr;
    Reports reports;
    auto recognizer = makeRecognizer(feed, reports);
    platform::Error error;
    ASSERT_TRUE(recognizer->setPhrases(
        {QStringLiteral("delete"), QStringLiteral("go to end"), QStringLiteral("zoomify")}, &error));
    // "zoomify" is not in the dictionary, so it is left out without failing the call.
    EXPECT_EQ(recognizer->skippedPhrases(), QStringList({QStringLiteral("zoomify")}));
    ASSERT_TRUE(recognizer->startListening(&error));
    EXPECT_TRUE(recognizer->isListening());

    feed->play(speechtest::speak(QStringLiteral("delete")));
    settle(*recognizer);
    feed->play(speechtest::speak(QStringLiteral("the weather is nice today")));
    settle(*recognizer);

    // The unrelated sentence still begins an utterance, and it ends with ok true and an empty
    // phrase.
    EXPECT_EQ(reports.events, QStringList({QStringLiteral("began"), QStringLiteral("ended:delete"),
                                           QStringLiteral("began"), QStringLiteral("ended:")}));
    EXPECT_TRUE(reports.onMainThread);
}

TEST(PocketSphinxRecognizer, StoppedRecognizerHearsNothing) {
    PlayedFeed* feed = nullptr;
    Reports reports;
    auto recognizer = makeRecognizer(feed, reports);
    ASSERT_TRUE(recognizer->setPhrases({QStringLiteral("delete")}, nullptr));
    ASSERT_TRUE(recognizer->startListening(nullptr));
    ASSERT_TRUE(recognizer->stopListening(nullptr));
    EXPECT_FALSE(recognizer->isListening());
    // After stop the feed has no sink, so play sends nothing and settle has nothing to report.
    feed->play(speechtest::speak(QStringLiteral("delete")));
    settle(*recognizer);
    EXPECT_TRUE(reports.events.isEmpty());

    // Resumed, it hears again.
    ASSERT_TRUE(recognizer->startListening(nullptr));
    feed->play(speechtest::speak(QStringLiteral("delete")));
    settle(*recognizer);
    EXPECT_EQ(reports.events, QStringList({QStringLiteral("began"), QStringLiteral("ended:delete")}));
}

TEST(PocketSphinxRecognizer, NoMicrophoneFailsToStart) {
    PlayedFeed* feed = nullptr;
    Reports reports;
    auto recognizer = makeRecognizer(feed, reports);
    feed->refuse = true;
    ASSERT_TRUE(recognizer->setPhrases({QStringLiteral("delete")}, nullptr));
    platform::Error error;
    EXPECT_FALSE(recognizer->startListening(&error));
    // The feed's error code reaches the caller unchanged.
    EXPECT_EQ(error.code(), 10);
    EXPECT_FALSE(recognizer->isListening());
}

} // namespace
