#pragma once

#include "Error.h"
#include "SpeechError.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// What the decoder made of one utterance.
struct SpeechResult {
    // The phrase heard, spelled as it was given to setPhrases(); empty when nothing in the
    // grammar fitted.
    QString phrase;
    // Whether the phrase fitted the speech well enough to act on it (see confidence).
    bool accepted = false;
    // How much better, per 10 ms frame, the grammar's best path scored than a free phone loop
    // on the same audio. Speech that is not one of the phrases still gets forced onto the
    // nearest phrase by a grammar search; a free phone loop then fits it far better, and the
    // margin goes negative.
    double confidence = 0.0;
    // How much of the speech the phrase's words took (the rest the grammar had to call
    // silence): a phrase forced onto a longer sentence covers only part of it.
    double coverage = 0.0;
};

// Recognises a fixed list of phrases in 16 kHz mono 16-bit speech with PocketSphinx and
// Debian's en-us model. The decoder finds the start and end of each utterance itself (its
// voice detection) and reports both; a finished utterance is decoded whole against the phrase
// grammar and, to reject stray speech, once more with a loop of single phones.
//
// Not thread-safe: one thread at a time calls it (the recogniser keeps it on a worker queue).
class PhraseDecoder {
public:
    enum ErrorCode { ModelMissing = 1, DecoderFailed = 2, NotOpen = 3 };
    static constexpr int SampleRate = 16000;
    // A heard phrase is acted on when both its margin over the phone loop and its coverage
    // reach these. Measured with espeak-ng's voices: phrases of the factory table spoken alone
    // and heard right score margins up to 15 with coverage 0.75 and more; sentences that are
    // no phrase, forced onto one, cover 0.13 to 0.55 of their speech, and a phrase inside a
    // short sentence ("start time lapse") stays under the margin.
    static constexpr double DefaultAcceptanceThreshold = 0.0;
    static constexpr double MinimumCoverage = 0.65;

    struct Events {
        std::function<void()> utteranceBegan;
        std::function<void(const SpeechResult&)> utteranceEnded;
    };

    explicit PhraseDecoder(Events events);
    ~PhraseDecoder();
    PhraseDecoder(const PhraseDecoder&) = delete;
    PhraseDecoder& operator=(const PhraseDecoder&) = delete;

    // The folder of Debian's en-us acoustic model and dictionary (FW_SPEECH_MODEL_DIR overrides).
    static QString defaultModelFolder();

    // Loads the acoustic model and dictionary from `modelFolder` (empty: the default).
    bool open(const QString& modelFolder, Error* error);
    bool isOpen() const;

    // Replaces the grammar. A phrase holding a word that the dictionary lacks cannot be
    // recognised; it is left out (and listed in `skipped`) so that the others still work.
    // An empty list (or one where every phrase is skipped) leaves an empty grammar: speech is
    // still detected, and every utterance ends with nothing heard.
    bool setPhrases(const QStringList& phrases, QStringList* skipped, Error* error);
    QStringList phrases() const;

    void setAcceptanceThreshold(double threshold);

    // Feeds audio; utterances found in it are reported through the events as they end.
    void feed(const int16_t* samples, size_t count);
    // The audio has ended: an utterance still in progress ends here.
    void finish();
    // Drops an utterance in progress without reporting its end (the feed was stopped).
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
