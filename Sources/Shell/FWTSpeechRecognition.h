#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class SpeechRecognizer;
}

// Spoken commands: while the user default "Speech Recognition" is on, the program listens for
// the spoken phrases of the shortcut table and performs a heard phrase's record as if its key
// had been pressed. What it hears is reported to the document window as a status text.
//
// Class operations only, on the main thread. Capture sessions pause listening while they run.
class FWTSpeechRecognition {
public:
    using RecognizerFactory = std::function<std::unique_ptr<platform::SpeechRecognizer>()>;

    // The user default that turns listening on (any value but 0).
    inline static const QString SpeechRecognitionKey = QStringLiteral("Speech Recognition");
    // The status while an utterance is being heard.
    inline static const QString SpeechListeningStatus = QStringLiteral("Speech Listening");
    // The action that carries a status text to the responder chain (the document window).
    inline static const QString UpdateStatusAction = QStringLiteral("updateSpeechRecognitionStatus:");

    // (Re)installs listening from the current settings: tears down what exists, and with the
    // default on builds the phrase list and starts listening. Failures are silent: speech
    // stays off (or without its phrases) until the next set-up.
    static void setupSpeechRecognition();
    static void pauseListening();
    static void resumeListening();

    // The recogniser set-up makes; by default PocketSphinx on the microphone.
    static void setRecognizerFactory(RecognizerFactory factory);
    // The recogniser in use, null while speech is off.
    static platform::SpeechRecognizer* recognizer();

    // What happens when the recogniser reports: an utterance begins; an utterance was
    // recognised (`ok` false: recognition failed; an empty phrase: heard nothing to act on).
    static void recognitionBegan();
    static void recognitionDone(bool ok, const QString& phrase);

    // Tears everything down and restores the default factory (tests).
    static void resetForTesting();
};
