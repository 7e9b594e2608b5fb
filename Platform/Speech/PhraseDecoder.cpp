/*
 * Decodes speech with PocketSphinx in two passes. open() loads the model and dictionary and
 * registers a phone-loop search; setPhrases() builds a grammar search whose paths spell each
 * usable phrase. feed() runs the live pass, using the decoder's voice detection to mark where
 * speech starts and ends while Impl keeps all audio of the utterance. When speech ends,
 * endUtterance() decodes that audio again whole with the grammar and with the phone loop and
 * compares their scores to judge the phrase. Long silences are dropped so the kept audio stays
 * short, and finish() or reset() end or discard an utterance in progress.
 */
#include "PhraseDecoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

#include <cstdlib>
#include <iterator>

#ifndef FW_POCKETSPHINX_MODEL_DIR
// Used only when the build does not define it; FW_SPEECH_MODEL_DIR still overrides it at run time.
#define FW_POCKETSPHINX_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace platform {

namespace {

// Names under which the two searches are registered in the decoder; startUtterance() and
// decodeWhole() switch between them by name.
const char* const GrammarSearch = "grammar";
const char* const PhoneLoopSearch = "phones";
// While nobody speaks, the decoder's utterance is restarted now and then so that the audio
// kept for the second pass stays short.
constexpr size_t MaxSilentSamples = 5 * PhraseDecoder::SampleRate;
// Voice detection notices speech a little after it starts: the verdict looks back this far.
constexpr size_t LeadIn = PhraseDecoder::SampleRate;

// The phones of the en-us model's dictionary. A loop over them, each as a one-phone word, is
// the yardstick for stray speech: it can follow any sequence of sounds.
const char* const Phones[] = {"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D", "DH", "EH", "ER", "EY",
                              "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M", "N",  "NG", "OW", "OY",
                              "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V", "W",  "Y",  "Z",  "ZH"};

bool addPhoneLoop(ps_decoder_t* ps) {
    // 39 phones, so each transition below carries log(1/39).
    const int count = int(std::size(Phones));
    logmath_t* logmath = ps_get_logmath(ps);
    // Two states: 0 starts and 1 ends; every phone leads from 0 to 1 and a null transition leads
    // back, so a path can hold any number of phones.
    fsg_model_t* fsg = fsg_model_init("phones", logmath, 1.0f, 2);
    fsg->start_state = 0;
    fsg->final_state = 1;
    const int32 each = logmath_log(logmath, 1.0 / count);
    for (int i = 0; i < count; ++i) {
        const QByteArray word = "phone_" + QByteArray(Phones[i]).toLower();
        // A phone word is added only when absent, and only the call for the last phone asks the
        // decoder to update, so it rebuilds once.
        if (ps_lookup_word(ps, word.constData()) == nullptr
            && ps_add_word(ps, word.constData(), Phones[i], i + 1 == count) < 0) {
            fsg_model_free(fsg);
            return false;
        }
        fsg_model_trans_add(fsg, 0, 1, each, fsg_model_word_add(fsg, word.constData()));
    }
    fsg_model_null_trans_add(fsg, 1, 0, 0);
    // Silence may appear between phones.
    fsg_model_add_silence(fsg, "<sil>", -1, 1.0f);
    const int set = ps_set_fsg(ps, PhoneLoopSearch, fsg);
    // Released here whatever the outcome; the decoder keeps its own reference when it takes the
    // model.
    fsg_model_free(fsg);
    return set == 0;
}

// Frames of the current hypothesis spent in words, not in silence or noise.
int wordFrames(ps_decoder_t* ps) {
    int frames = 0;
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const char* word = ps_seg_word(seg);
        // Fillers such as <sil> or [NOISE] start with < or [; only real words count.
        if (word[0] == '<' || word[0] == '[') {
            continue;
        }
        int start = 0;
        int end = 0;
        ps_seg_frames(seg, &start, &end);
        // Frame bounds are inclusive: a segment from frame 10 to 19 counts 10 frames.
        frames += end - start + 1;
    }
    return frames;
}

QStringList wordsOf(const QString& phrase) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // E.g. "  Next   Frame " gives next and frame, which setPhrases() joins into the key "next
    // frame".
    return phrase.toLower().split(space, Qt::SkipEmptyParts);
}

} // namespace

struct PhraseDecoder::Impl {
    Events events;
    // Both are owned here and freed by close(); ps being non-null is what isOpen() reports.
    cmd_ln_t* config = nullptr;
    ps_decoder_t* ps = nullptr;
    QStringList phrases;
    QHash<QString, QString> phraseForWords; // "next frame" -> the phrase as given
    // False while no phrase is usable; utterances then run on the phone loop and end with an empty
    // result.
    bool hasGrammar = false;
    double threshold = DefaultAcceptanceThreshold;

    // uttStarted: a decoder utterance is open and must be ended before another starts; inSpeech:
    // voice detection has reported speech within it.
    bool uttStarted = false;
    bool inSpeech = false;
    std::vector<int16_t> audio; // everything fed since the utterance started
    size_t speechStart = 0;     // where in `audio` the voice detection heard speech begin

    ~Impl() { close(); }

    void close() {
        // The decoder is freed before the config it was made from.
        if (ps) {
            ps_free(ps);
            ps = nullptr;
        }
        if (config) {
            cmd_ln_free_r(config);
            config = nullptr;
        }
        uttStarted = inSpeech = false;
        audio.clear();
    }

    void startUtterance() {
        // The search is chosen at each start because decodeWhole() may leave another search
        // selected.
        ps_set_search(ps, hasGrammar ? GrammarSearch : PhoneLoopSearch);
        ps_start_utt(ps);
        uttStarted = true;
        audio.clear();
    }

    void dropUtterance() {
        // Ends the live pass without decoding or reporting anything, and the kept audio is thrown
        // away.
        if (uttStarted) {
            ps_end_utt(ps);
        }
        uttStarted = inSpeech = false;
        audio.clear();
    }

    // Decodes the utterance's audio once more, whole, with one search; its best path's score.
    struct Decoded {
        QString words;
        int32 score = 0;
        int frames = 0;     // of the whole utterance
        int wordFrames = 0; // of it, in words
    };
    Decoded decodeWhole(const char* search, const std::vector<int16_t>& samples) {
        ps_set_search(ps, search);
        ps_start_utt(ps);
        // The samples go in as one full utterance (last argument true), so batch normalisation
        // sees all of them before decoding.
        ps_process_raw(ps, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(ps);
        Decoded decoded;
        // The score comes with the best hypothesis; with no hypothesis, words stays empty and
        // endUtterance() treats it as nothing heard.
        const char* hyp = ps_get_hyp(ps, &decoded.score);
        decoded.words = hyp ? QString::fromUtf8(hyp).trimmed() : QString();
        decoded.frames = ps_get_n_frames(ps);
        decoded.wordFrames = wordFrames(ps);
        return decoded;
    }

    void endUtterance() {
        // The live pass must end here because decodeWhole() starts new utterances on the same
        // decoder.
        ps_end_utt(ps);
        uttStarted = inSpeech = false;
        SpeechResult result;
        if (hasGrammar) {
            // The live pass found where the utterance lies; the verdict comes from decoding it
            // whole, with the grammar and with a free phone loop, each with the same
            // normalisation: how well could any sequence of sounds have explained it?
            const size_t from = speechStart > LeadIn ? speechStart - LeadIn : 0;
            const std::vector<int16_t> utterance(audio.begin() + qsizetype(from), audio.end());
            const Decoded grammar = decodeWhole(GrammarSearch, utterance);
            // The phone pass runs only when the grammar heard some words; otherwise the result
            // stays empty and not accepted.
            if (!grammar.words.isEmpty()) {
                const Decoded phones = decodeWhole(PhoneLoopSearch, utterance);
                // Falls back to the decoded words when no given spelling is stored under them.
                result.phrase = phraseForWords.value(grammar.words, grammar.words);
                // E.g. a grammar score of -52000 against -50000 for the phone loop over 200 frames
                // gives -10 per frame, below the default threshold of 0; qMax keeps zero frames
                // from dividing by zero.
                result.confidence = double(grammar.score - phones.score) / qMax(1, grammar.frames);
                // E.g. 120 word frames on the grammar path against 150 in the phone loop gives
                // 0.8, above MinimumCoverage of 0.65.
                result.coverage = double(grammar.wordFrames) / qMax(1, phones.wordFrames);
                result.accepted = result.confidence >= threshold && result.coverage >= MinimumCoverage;
            }
        }
        // The audio is cleared and the flags are reset before the callback, so the decoder is
        // ready for the next utterance.
        audio.clear();
        if (events.utteranceEnded) {
            events.utteranceEnded(result);
        }
    }
};

PhraseDecoder::PhraseDecoder(Events events) : d(std::make_unique<Impl>()) { d->events = std::move(events); }

PhraseDecoder::~PhraseDecoder() = default;

QString PhraseDecoder::defaultModelFolder() {
    const QString overridden = qEnvironmentVariable("FW_SPEECH_MODEL_DIR");
    if (!overridden.isEmpty()) {
        return overridden;
    }
    // With the fallback above this is /usr/share/pocketsphinx/model/en-us.
    return QStringLiteral(FW_POCKETSPHINX_MODEL_DIR "/en-us");
}

bool PhraseDecoder::open(const QString& modelFolder, Error* error) {
    // Any earlier decoder and grammar are dropped first, so a failed open leaves the object
    // closed.
    d->close();
    const QDir folder(modelFolder.isEmpty() ? defaultModelFolder() : modelFolder);
    // The folder must hold the acoustic model directory en-us and the dictionary file beside it.
    const QString acoustic = folder.filePath(QStringLiteral("en-us"));
    const QString dictionary = folder.filePath(QStringLiteral("cmudict-en-us.dict"));
    if (!QFileInfo(acoustic).isDir() || !QFileInfo::exists(dictionary)) {
        if (error) {
            *error = Error::withDescription(SpeechErrorDomain, ModelMissing,
                                            QStringLiteral("No speech model in %1").arg(folder.path()));
        }
        return false;
    }
    const QByteArray hmm = acoustic.toUtf8();
    const QByteArray dict = dictionary.toUtf8();
    // Each verdict normalises its utterance on its own (batch cepstral mean), so that what was
    // said before does not sway it; the fixed seed keeps decoding repeatable.
    d->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict", dict.constData(), "-logfn",
                            "/dev/null", "-cmn", "batch", "-seed", "1", nullptr);
    d->ps = d->config ? ps_init(d->config) : nullptr;
    // The phone loop is required in every open decoder: it is the search for an empty grammar and
    // the yardstick for each verdict.
    if (!d->ps || !addPhoneLoop(d->ps)) {
        d->close();
        if (error) {
            *error = Error::withDescription(
                SpeechErrorDomain, DecoderFailed,
                QStringLiteral("The speech decoder could not load its model from %1").arg(folder.path()));
        }
        return false;
    }
    // A newly opened decoder has no grammar until setPhrases() is called.
    d->hasGrammar = false;
    d->phrases.clear();
    d->phraseForWords.clear();
    return true;
}

bool PhraseDecoder::isOpen() const { return d->ps != nullptr; }

bool PhraseDecoder::setPhrases(const QStringList& phrases, QStringList* skipped, Error* error) {
    if (!d->ps) {
        if (error) {
            *error =
                Error::withDescription(SpeechErrorDomain, NotOpen, QStringLiteral("The speech decoder is not open"));
        }
        return false;
    }
    // An utterance under way belongs to the old grammar, so it is dropped unreported.
    d->dropUtterance();
    d->phrases.clear();
    d->phraseForWords.clear();
    QList<QStringList> usable;
    // A phrase of n words needs n-1 states between start and final: "next frame" and "stop" give 2
    // + 1 + 0 = 3.
    int states = 2; // start and final
    for (const QString& phrase : phrases) {
        const QStringList words = wordsOf(phrase);
        bool known = !words.isEmpty();
        for (const QString& word : words) {
            // A non-null result is an allocated copy of the pronunciation, freed below; null means
            // the word is unknown.
            char* pronunciation = ps_lookup_word(d->ps, word.toUtf8().constData());
            if (!pronunciation) {
                known = false;
                qWarning("speech phrase \"%s\" left out: \"%s\" is not in the dictionary", qUtf8Printable(phrase),
                         qUtf8Printable(word));
                break;
            }
            std::free(pronunciation);
        }
        // Phrases that differ only in case or spacing share a key; the first one given wins, and
        // later ones are neither used nor listed as skipped.
        const QString key = words.join(QLatin1Char(' '));
        if (!known) {
            if (skipped) {
                skipped->append(phrase);
            }
            continue;
        }
        if (d->phraseForWords.contains(key)) {
            continue;
        }
        d->phraseForWords.insert(key, phrase);
        d->phrases.append(phrase);
        usable.append(words);
        states += int(words.size()) - 1;
    }
    d->hasGrammar = !usable.isEmpty();
    if (!d->hasGrammar) {
        // Without usable phrases no grammar is registered, and startUtterance() uses the phone
        // loop.
        return true;
    }

    logmath_t* logmath = ps_get_logmath(d->ps);
    fsg_model_t* fsg = fsg_model_init("framewright", logmath, 1.0f, states);
    fsg->start_state = 0;
    fsg->final_state = 1;
    // Each phrase's first word carries log(1/N) for N phrases, e.g. 1/4 with four, and later words
    // log 1 = 0, so every phrase is equally likely as a whole.
    const int32 branch = logmath_log(logmath, 1.0 / double(usable.size()));
    int next = 2;
    for (const QStringList& words : usable) {
        int from = 0;
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The last word of each phrase leads to the final state 1 and other words to a new
            // state numbered from 2 upward; a one-word phrase goes from 0 straight to 1.
            const int to = i + 1 == words.size() ? 1 : next++;
            const int wid = fsg_model_word_add(fsg, words[i].toUtf8().constData());
            fsg_model_trans_add(fsg, from, to, from == 0 ? branch : 0, wid);
            from = to;
        }
    }
    // Silence may stand between words.
    fsg_model_add_silence(fsg, "<sil>", -1, 1.0f);
    const int set = ps_set_fsg(d->ps, GrammarSearch, fsg);
    fsg_model_free(fsg); // the decoder keeps its own reference
    if (set != 0) {
        // hasGrammar is cleared so that utterances fall back to the phone loop.
        d->hasGrammar = false;
        if (error) {
            *error = Error::withDescription(SpeechErrorDomain, DecoderFailed,
                                            QStringLiteral("The speech grammar was refused"));
        }
        return false;
    }
    return true;
}

QStringList PhraseDecoder::phrases() const { return d->phrases; }

void PhraseDecoder::setAcceptanceThreshold(double threshold) { d->threshold = threshold; }

void PhraseDecoder::feed(const int16_t* samples, size_t count) {
    // Nothing happens when the decoder is closed or is given no samples.
    if (!d->ps || count == 0) {
        return;
    }
    // The first samples after an utterance ended or was dropped open a new one.
    if (!d->uttStarted) {
        d->startUtterance();
    }
    d->audio.insert(d->audio.end(), samples, samples + count);
    // The live pass takes the audio in pieces (last argument false), only to drive voice
    // detection.
    ps_process_raw(d->ps, samples, count, FALSE, FALSE);
    const bool speaking = ps_get_in_speech(d->ps);
    if (speaking && !d->inSpeech) {
        d->inSpeech = true;
        // Marks the start of the chunk in which speech was first detected: 32000 samples kept
        // before a 1600-sample chunk gives 32000.
        d->speechStart = d->audio.size() - count;
        if (d->events.utteranceBegan) {
            d->events.utteranceBegan();
        }
    } else if (!speaking && d->inSpeech) {
        // Speech has stopped, so the utterance is judged and reported.
        d->endUtterance();
    } else if (!speaking && d->audio.size() > MaxSilentSamples) {
        // No speech for more than 5 seconds (80000 samples): the kept audio is dropped and the
        // next chunk starts a new utterance.
        d->dropUtterance();
    }
}

void PhraseDecoder::finish() {
    if (!d->ps || !d->uttStarted) {
        return;
    }
    // Speech still running at the end counts as finished and is reported; mere silence is dropped.
    if (d->inSpeech) {
        d->endUtterance();
    } else {
        d->dropUtterance();
    }
}

void PhraseDecoder::reset() {
    // Only an open decoder can hold an utterance to drop.
    if (d->ps) {
        d->dropUtterance();
    }
}

} // namespace platform
