/*
 * Holds one process-wide recogniser and the factory that makes it. setupSpeechRecognition tears
 * down any recogniser. Then, when the user default is non-zero, it makes a new one, wires its
 * callbacks to recognitionBegan and recognitionDone, loads the shortcut table's phrases and starts
 * listening. The callbacks report a status text through the action chain, and pause and resume
 * only stop and start the installed recogniser.
 */
#include "FWTSpeechRecognition.h"

#include "ActionChain.h"
#include "LocalizedString.h"
#include "MicrophoneFeed.h"
#include "PocketSphinxRecognizer.h"
#include "ShortcutPresets.h"
#include "UserDefaults.h"

#include <QtGlobal>

namespace {

struct SpeechState {
    FWTSpeechRecognition::RecognizerFactory factory;
    std::unique_ptr<platform::SpeechRecognizer> recognizer;
};

SpeechState& state() {
    // A function-local static is built on first use, so a factory can be set before any set-up
    // runs.
    static SpeechState s;
    return s;
}

std::unique_ptr<platform::SpeechRecognizer> makeDefaultRecognizer() {
    return std::make_unique<platform::PocketSphinxRecognizer>(std::make_unique<platform::MicrophoneFeed>());
}

const QString& notRecognizedText() {
    static const QString text =
        platform::localizedString(QStringLiteral("FWTApplication"), QStringLiteral("not recognized"));
    return text;
}

void reportStatus(const QString& status) {
    platform::ActionChain::sendAction(FWTSpeechRecognition::UpdateStatusAction, nullptr, QVariant(status));
}

void tearDown() {
    SpeechState& s = state();
    if (s.recognizer) {
        s.recognizer->stopListening(nullptr);
        // Listening is stopped before the recogniser is destroyed, so capture ends first.
        s.recognizer.reset();
    }
}

} // namespace

void FWTSpeechRecognition::setupSpeechRecognition() {
    tearDown();
    if (platform::UserDefaults::standardUserDefaults().integerForKey(SpeechRecognitionKey) == 0) {
        return;
    }
    SpeechState& s = state();
    std::unique_ptr<platform::SpeechRecognizer> recognizer = s.factory ? s.factory() : makeDefaultRecognizer();
    if (!recognizer) {
        return;
    }
    platform::SpeechRecognizer::Callbacks callbacks;
    callbacks.utteranceBegan = [] { recognitionBegan(); };
    callbacks.utteranceEnded = [](bool ok, const QString& phrase) { recognitionDone(ok, phrase); };
    recognizer->setCallbacks(callbacks);
    // Each step only after the one before succeeded; what was made stays for the next tear-down.
    s.recognizer = std::move(recognizer);
    platform::Error error;
    // The || short-circuits: listening is not started when the phrases were rejected, and error
    // then holds the setPhrases failure.
    if (!s.recognizer->setPhrases(ShortcutPresets::allSpeechPhrases(), &error)
        || !s.recognizer->startListening(&error)) {
        qInfo("Spoken commands are off: %s", qUtf8Printable(error.localizedDescription()));
    }
}

void FWTSpeechRecognition::pauseListening() {
    SpeechState& s = state();
    if (s.recognizer && !s.recognizer->stopListening(nullptr)) {
        qWarning("problems stopping speech recognition");
    }
}

void FWTSpeechRecognition::resumeListening() {
    SpeechState& s = state();
    if (s.recognizer && !s.recognizer->startListening(nullptr)) {
        qWarning("problems starting speech recognition");
    }
}

void FWTSpeechRecognition::setRecognizerFactory(RecognizerFactory factory) { state().factory = std::move(factory); }

platform::SpeechRecognizer* FWTSpeechRecognition::recognizer() { return state().recognizer.get(); }

void FWTSpeechRecognition::recognitionBegan() { reportStatus(SpeechListeningStatus); }

void FWTSpeechRecognition::recognitionDone(bool ok, const QString& phrase) {
    if (!ok) {
        reportStatus(QString());
        return;
    }
    // An empty phrase skips the table. A phrase the table does not perform reports the localized
    // "not recognized" text, so every finished utterance replaces the listening status.
    const bool performed = !phrase.isEmpty() && ShortcutPresets::performActionForSpeechPhrase(phrase);
    reportStatus(performed ? phrase : notRecognizedText());
}

void FWTSpeechRecognition::resetForTesting() {
    tearDown();
    state().factory = nullptr;
}
