#pragma once

#include "AudioFeed.h"
#include "SpeechRecognizer.h"

#include <QObject>

#include <memory>

namespace platform {

class DispatchQueue;
class PhraseDecoder;

// The recogniser of this platform: audio from a feed (the microphone) is decoded by a
// PhraseDecoder on a worker queue of its own, so that decoding never holds up the main thread;
// what the decoder reports comes back to the main thread. Stopping stops the feed and forgets
// a half-heard utterance.
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    explicit PocketSphinxRecognizer(std::unique_ptr<AudioFeed> feed, QString modelFolder = {});
    ~PocketSphinxRecognizer() override;

    bool setPhrases(const QStringList& phrases, Error* error) override;
    bool startListening(Error* error) override;
    bool stopListening(Error* error) override;
    bool isListening() const override;

    // Phrases of the last setPhrases() left out for words the dictionary lacks.
    QStringList skippedPhrases() const { return m_skipped; }
    void setAcceptanceThreshold(double threshold);

    // Waits until the worker has decoded everything fed so far; what it reported is then
    // waiting in the main thread's event queue.
    void waitUntilDecoded();
    // The feed has ended (a file in tests): the utterance in progress ends now.
    void finishAudio();

private:
    bool ensureOpen(Error* error);

    std::unique_ptr<QObject> m_context;       // main-thread receiver of the worker's reports
    std::unique_ptr<PhraseDecoder> m_decoder; // used on m_queue only
    std::unique_ptr<DispatchQueue> m_queue;
    std::unique_ptr<AudioFeed> m_feed;
    QString m_modelFolder;
    QStringList m_skipped;
    bool m_open = false;
};

} // namespace platform
