/*
 * Tests PhraseDecoder directly on the test's own thread, with speech made at test time by
 * speechtest::speak. One decoder is opened for the whole suite and reports into whichever test is
 * running; each test resets it and collects begins and results in its own Heard. The cases cover
 * spoken factory phrases, rejection of unrelated sentences, dropping phrases with unknown words,
 * an empty grammar, silence, a reset in mid-utterance and a missing model.
 */
#include "PhraseDecoder.h"
#include "SpokenPhrases.h"

#include <gtest/gtest.h>

using platform::PhraseDecoder;
using platform::SpeechResult;

namespace {

// The spoken phrases of the factory shortcut table.
const QStringList FactoryPhrases = {QStringLiteral("capture"),
                                    QStringLiteral("capture still preview"),
                                    QStringLiteral("time lapse"),
                                    QStringLiteral("single frame mode"),
                                    QStringLiteral("continuous mode"),
                                    QStringLiteral("play"),
                                    QStringLiteral("previous frame"),
                                    QStringLiteral("next frame"),
                                    QStringLiteral("go to beginning"),
                                    QStringLiteral("go to end"),
                                    QStringLiteral("loop"),
                                    QStringLiteral("present movie"),
                                    QStringLiteral("undo"),
                                    QStringLiteral("redo"),
                                    QStringLiteral("delete"),
                                    QStringLiteral("select all"),
                                    QStringLiteral("add marker"),
                                    QStringLiteral("zoom to fit"),
                                    QStringLiteral("zoom in"),
                                    QStringLiteral("zoom out")};

// Counts utteranceBegan events and keeps every reported SpeechResult in order; a test clears it
// with heard = {} between cases.
struct Heard {
    int began = 0;
    std::vector<SpeechResult> results;
};

class PhraseDecoderTest : public ::testing::Test {
protected:
    // Loading the model takes a while: the suite shares one decoder, reporting into the test
    // that runs.
    static void SetUpTestSuite() {
        PhraseDecoder::Events events;
        // The lambdas capture nothing and reach the running test through the static current, which
        // SetUp points at it.
        events.utteranceBegan = [] { ++current->heard.began; };
        events.utteranceEnded = [](const SpeechResult& result) { current->heard.results.push_back(result); };
        decoder = new PhraseDecoder(events);
        platform::Error error;
        // A failed open does not stop the suite; the message is kept so each test's SetUp fails
        // with it.
        opened = decoder->open({}, &error);
        openError = error.localizedDescription().toStdString();
    }
    static void TearDownTestSuite() {
        // Ownership moves into a unique_ptr, so the decoder is deleted when this scope ends.
        std::unique_ptr<PhraseDecoder> owned(decoder);
        decoder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(opened) << openError;
        current = this;
        // Drops anything the previous test left half-decoded before this test feeds audio.
        decoder->reset();
    }

    // Feeds the samples as a microphone would, in 100 ms pieces, then ends the audio.
    void hear(const std::vector<int16_t>& samples) {
        ASSERT_FALSE(samples.empty());
        // 1600 samples are 100 ms at 16 kHz; the last piece is the remainder, so 4000 samples go
        // as 1600, 1600 and 800.
        for (size_t at = 0; at < samples.size(); at += 1600) {
            decoder->feed(samples.data() + at, std::min<size_t>(1600, samples.size() - at));
        }
        // The decoder runs on this thread, so the ended report has arrived by the time hear
        // returns.
        decoder->finish();
    }

    Heard heard;
    static inline PhraseDecoder* decoder = nullptr;
    static inline PhraseDecoderTest* current = nullptr;
    static inline bool opened = false;
    static inline std::string openError;
};

// Phrases of the factory table that these versions of espeak-ng and the en-us model recognise
// with a clear margin. Synthetic voices are hard on the model: other phrases ("play" in both
// voices) are heard wrongly or fall under the margin, and are then rejected, not mistaken.
struct SpokenCase {
    const char* voice;
    const char* text;
};

TEST_F(PhraseDecoderTest, RecognisesSpokenFactoryPhrases) {
    platform::Error error;
    QStringList skipped;
    ASSERT_TRUE(decoder->setPhrases(FactoryPhrases, &skipped, &error));
    EXPECT_TRUE(skipped.isEmpty());
    const SpokenCase cases[] = {
        {"en-us", "capture still preview"},
        {"en-us", "single frame mode"},
        {"en-us", "previous frame"},
        {"en-us", "go to beginning"},
        {"en-us", "go to end"},
        {"en-us", "add marker"},
        {"en-us", "zoom out"},
        {"en", "single frame mode"},
        {"en", "previous frame"},
        {"en", "next frame"},
        {"en", "go to beginning"},
        {"en", "zoom out"},
        {"en", "redo"},
    };
    for (const SpokenCase& spoken : cases) {
        SCOPED_TRACE(std::string(spoken.voice) + ": " + spoken.text);
        // Cleared per case, so each case must produce exactly one begin and one result.
        heard = {};
        hear(speechtest::speak(QString::fromUtf8(spoken.text), QString::fromUtf8(spoken.voice)));
        EXPECT_EQ(heard.began, 1);
        ASSERT_EQ(heard.results.size(), 1u);
        EXPECT_EQ(heard.results[0].phrase, QString::fromUtf8(spoken.text));
        // On failure the confidence is printed to show how far the result fell short.
        EXPECT_TRUE(heard.results[0].accepted) << "confidence " << heard.results[0].confidence;
    }
}

TEST_F(PhraseDecoderTest, RejectsSpeechThatIsNoPhrase) {
    ASSERT_TRUE(decoder->setPhrases(FactoryPhrases, nullptr, nullptr));
    for (const char* sentence : {"the weather is nice today", "could you pass me the salt", "hello there",
                                 "seventeen bananas", "I think we should go home now", "what time is it"}) {
        SCOPED_TRACE(sentence);
        heard = {};
        hear(speechtest::speak(QString::fromUtf8(sentence)));
        // Either no result or one result is allowed, but a result must not be accepted.
        ASSERT_LE(heard.results.size(), 1u);
        if (heard.results.empty()) {
            continue; // nothing of the grammar fitted at all
        }
        // A grammar search forces the speech onto some phrase; the margin against a free phone
        // loop is what keeps a conversation from deleting frames.
        EXPECT_FALSE(heard.results[0].accepted) << "taken for \"" << heard.results[0].phrase.toStdString()
                                                << "\", confidence " << heard.results[0].confidence;
    }
}

TEST_F(PhraseDecoderTest, PhraseWithUnknownWordIsLeftOutAlone) {
    QStringList skipped;
    const QStringList phrases = {QStringLiteral("Capture"), QStringLiteral("zoomify now"),
                                 QStringLiteral("Zoom To Fit"), QStringLiteral("caf\u00e9 noir")};
    // The test expects the kept phrases in their given spelling and order, and the lowercase
    // speech to be reported in the table's capitalisation.
    ASSERT_TRUE(decoder->setPhrases(phrases, &skipped, nullptr));
    EXPECT_EQ(skipped, QStringList({QStringLiteral("zoomify now"), QStringLiteral("caf\u00e9 noir")}));
    EXPECT_EQ(decoder->phrases(), QStringList({QStringLiteral("Capture"), QStringLiteral("Zoom To Fit")}));

    hear(speechtest::speak(QStringLiteral("zoom to fit")));
    ASSERT_EQ(heard.results.size(), 1u);
    // Reported as the table spells it, so that the shortcut table finds its record.
    EXPECT_EQ(heard.results[0].phrase, QStringLiteral("Zoom To Fit"));
    EXPECT_TRUE(heard.results[0].accepted);
}

TEST_F(PhraseDecoderTest, EmptyGrammarHearsNothing) {
    QStringList skipped;
    // With its only phrase skipped the grammar is empty, yet setPhrases still succeeds; any result
    // must then be empty and unaccepted, and no result at all also passes.
    ASSERT_TRUE(decoder->setPhrases({QStringLiteral("zoomify")}, &skipped, nullptr));
    EXPECT_EQ(skipped, QStringList({QStringLiteral("zoomify")}));
    hear(speechtest::speak(QStringLiteral("delete")));
    for (const SpeechResult& result : heard.results) {
        EXPECT_TRUE(result.phrase.isEmpty());
        EXPECT_FALSE(result.accepted);
    }
}

TEST_F(PhraseDecoderTest, SilenceIsNoUtterance) {
    ASSERT_TRUE(decoder->setPhrases(FactoryPhrases, nullptr, nullptr));
    // Eight seconds at 16 kHz: 128000 zero samples, fed as 80 pieces of 1600.
    hear(std::vector<int16_t>(16000 * 8, 0));
    EXPECT_EQ(heard.began, 0);
    EXPECT_TRUE(heard.results.empty());
}

TEST_F(PhraseDecoderTest, ResetForgetsAHalfHeardUtterance) {
    ASSERT_TRUE(decoder->setPhrases(FactoryPhrases, nullptr, nullptr));
    const std::vector<int16_t> spoken = speechtest::speak(QStringLiteral("go to beginning"));
    ASSERT_FALSE(spoken.empty());
    const size_t half = spoken.size() / 2;
    for (size_t at = 0; at < half; at += 1600) {
        // Only the first half is fed, in pieces clipped at half, and finish is not called, so the
        // utterance stays open.
        decoder->feed(spoken.data() + at, std::min<size_t>(1600, half - at));
    }
    // The begin has already been reported during feeding, before the reset.
    EXPECT_EQ(heard.began, 1);
    decoder->reset();
    // finish after reset must report nothing, because the half-heard utterance was forgotten.
    decoder->finish();
    EXPECT_TRUE(heard.results.empty());
    // Listening afterwards starts afresh.
    hear(speechtest::speak(QStringLiteral("delete")));
    // The next full phrase is decoded on its own, with nothing of the dropped half mixed in.
    ASSERT_EQ(heard.results.size(), 1u);
    EXPECT_EQ(heard.results[0].phrase, QStringLiteral("delete"));
}

TEST(PhraseDecoderModel, MissingModelIsAnError) {
    // The decoder has no events. A failed open reports ModelMissing, and a later setPhrases
    // overwrites the error with NotOpen.
    PhraseDecoder decoder({});
    platform::Error error;
    EXPECT_FALSE(decoder.open(QStringLiteral("/nonexistent/model"), &error));
    EXPECT_EQ(error.code(), PhraseDecoder::ModelMissing);
    EXPECT_FALSE(decoder.setPhrases({QStringLiteral("play")}, nullptr, &error));
    EXPECT_EQ(error.code(), PhraseDecoder::NotOpen);
}

} // namespace
