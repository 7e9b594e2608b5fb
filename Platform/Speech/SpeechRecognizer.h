#pragma once

#include "Error.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Something that listens for a list of phrases: given the phrases, started and stopped, it
// tells when an utterance begins and what was recognised when it ends. Callbacks arrive on the
// main thread; every call is made from the main thread.
class SpeechRecognizer {
public:
    struct Callbacks {
        // Somebody started speaking.
        std::function<void()> utteranceBegan;
        // The utterance ended. `ok` false: recognition failed. Otherwise `phrase` is the phrase
        // heard, as given to setPhrases(), or empty when the speech was no phrase.
        std::function<void(bool ok, const QString& phrase)> utteranceEnded;
    };

    virtual ~SpeechRecognizer();

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Replaces the phrases listened for. Phrases that cannot be recognised are left out and
    // logged; the call fails only when the recogniser itself cannot take a grammar.
    virtual bool setPhrases(const QStringList& phrases, Error* error) = 0;
    virtual bool startListening(Error* error) = 0;
    virtual bool stopListening(Error* error) = 0;
    virtual bool isListening() const = 0;

protected:
    const Callbacks& callbacks() const { return m_callbacks; }

private:
    Callbacks m_callbacks;
};

} // namespace platform
