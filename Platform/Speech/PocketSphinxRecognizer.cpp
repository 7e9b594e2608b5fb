/*
 * Drives a PhraseDecoder from an AudioFeed without ever calling the decoder on the caller's
 * thread. Every decoder call is posted to m_queue. Open and setPhrases run synchronously so their
 * results can be returned, while audio, reset, threshold and finish run asynchronously. The
 * decoder's events fire on the worker and are posted back through dispatchMain with m_context
 * before reaching the callbacks set on the base class. The decoder is opened by the first
 * setPhrases or startListening and then stays open.
 */
#include "PocketSphinxRecognizer.h"

#include "Dispatch.h"
#include "DispatchQueue.h"
#include "PhraseDecoder.h"

namespace platform {

PocketSphinxRecognizer::PocketSphinxRecognizer(std::unique_ptr<AudioFeed> feed, QString modelFolder)
    : m_context(std::make_unique<QObject>()), m_feed(std::move(feed)), m_modelFolder(std::move(modelFolder)) {
    const QObject* context = m_context.get();
    PhraseDecoder::Events events;
    // Runs on the worker; only the posted lambda reads callbacks(), so the callbacks are read
    // where dispatchMain delivers it with m_context as receiver.
    events.utteranceBegan = [this, context] {
        dispatchMain(context, [this] {
            if (callbacks().utteranceBegan) {
                callbacks().utteranceBegan();
            }
        });
    };
    events.utteranceEnded = [this, context](const SpeechResult& result) {
        // A result under the acceptance margin goes out as an empty phrase with ok true, meaning
        // speech that was no phrase; this code never sends ok false.
        const QString phrase = result.accepted ? result.phrase : QString();
        dispatchMain(context, [this, phrase] {
            if (callbacks().utteranceEnded) {
                callbacks().utteranceEnded(true, phrase);
            }
        });
    };
    // Created in the body so the events can capture the already built m_context.
    m_decoder = std::make_unique<PhraseDecoder>(std::move(events));
    m_queue = std::make_unique<DispatchQueue>(QStringLiteral("speech recognition"));
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    if (m_feed) {
        m_feed->stop();
    }
    m_queue.reset(); // joins the worker before the decoder goes
}

bool PocketSphinxRecognizer::ensureOpen(Error* error) {
    if (m_open) {
        return true;
    }
    bool opened = false;
    Error openError;
    // sync blocks until open has run on the worker, so opened and openError are set when read
    // here; a failed open leaves m_open false and the next call tries again.
    m_queue->sync([&] { opened = m_decoder->open(m_modelFolder, &openError); });
    if (!opened && error) {
        *error = openError;
    }
    m_open = opened;
    return opened;
}

bool PocketSphinxRecognizer::setPhrases(const QStringList& phrases, Error* error) {
    if (!ensureOpen(error)) {
        return false;
    }
    bool ok = false;
    Error setError;
    QStringList skipped;
    // m_skipped is replaced even when the call fails.
    m_queue->sync([&] { ok = m_decoder->setPhrases(phrases, &skipped, &setError); });
    m_skipped = skipped;
    if (!ok && error) {
        *error = setError;
    }
    return ok;
}

bool PocketSphinxRecognizer::startListening(Error* error) {
    if (!ensureOpen(error)) {
        return false;
    }
    if (m_feed->isRunning()) {
        return true;
    }
    PhraseDecoder* decoder = m_decoder.get();
    DispatchQueue* queue = m_queue.get();
    // Each chunk is moved into its own queued task, so chunks are decoded in arrival order; the
    // raw pointers stay valid because the destructor stops the feed and joins the queue before the
    // decoder is destroyed.
    return m_feed->start(
        [decoder, queue](std::vector<int16_t> chunk) {
            queue->async([decoder, chunk = std::move(chunk)] { decoder->feed(chunk.data(), chunk.size()); });
        },
        error);
}

bool PocketSphinxRecognizer::stopListening(Error*) {
    m_feed->stop();
    PhraseDecoder* decoder = m_decoder.get();
    // Reset is queued behind chunks already posted, so those are decoded first and the utterance
    // they began is then forgotten.
    m_queue->async([decoder] { decoder->reset(); });
    return true;
}

bool PocketSphinxRecognizer::isListening() const { return m_feed->isRunning(); }

void PocketSphinxRecognizer::setAcceptanceThreshold(double threshold) {
    PhraseDecoder* decoder = m_decoder.get();
    m_queue->async([decoder, threshold] { decoder->setAcceptanceThreshold(threshold); });
}

// Blocks until every task queued so far, including a finish(), has run.
void PocketSphinxRecognizer::waitUntilDecoded() { m_queue->waitUntilIdle(); }

void PocketSphinxRecognizer::finishAudio() {
    PhraseDecoder* decoder = m_decoder.get();
    m_queue->async([decoder] { decoder->finish(); });
}

} // namespace platform
