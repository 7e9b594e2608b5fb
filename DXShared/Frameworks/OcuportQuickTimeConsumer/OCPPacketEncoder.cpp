/*
 * Decides for each packet whether to encode it, then runs an encoding operation on its own queue
 * and relays the finished bytes or the failure to the owner's delegate. m_operations counts
 * packets accepted but not yet reported, and it gates the decision for droppable packets. The
 * delegate pointer is read under the mutex on every use, so the destructor can clear it while
 * callbacks run on the queue.
 */
#include "OCPPacketEncoder.h"

#include "OCPConstants.h"

OCPPacketEncoderDelegate::~OCPPacketEncoderDelegate() = default;

OCPPacketEncoder::OCPPacketEncoder(OCPPacketEncoderDelegate* delegate)
    : m_delegate(delegate), m_encodingQueue(QStringLiteral("com.draxo.Ocuport.encodingQueue")) {}

// Pending operations are cancelled before the wait, so only the operation already running delays
// destruction. That operation calls back into this object, which must still exist until it
// returns.
OCPPacketEncoder::~OCPPacketEncoder() {
    m_encodingQueue.cancelPending();
    m_encodingQueue.waitUntilIdle();
    std::lock_guard lock(m_mutex);
    m_delegate = nullptr;
}

OCPPacketEncoderDelegate* OCPPacketEncoder::delegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void OCPPacketEncoder::encodeBody(const QVariantMap& body, const QByteArray& data, std::uint8_t packetType,
                                  const QStringList& destinationIdentifier) {
    // Read once, so the decision and the skip notice go to the same delegate.
    OCPPacketEncoderDelegate* d = delegate();
    const bool forced = packetType == OCPPacketTypeForced;
    bool encode = forced;
    // A forced packet is encoded without asking. Any other packet is encoded only when nothing is
    // in flight and the delegate agrees, so with no delegate it is skipped.
    if (!forced && m_operations == 0) {
        encode = d && d->encoderShouldStartEncodingBody(this, body, data, packetType, destinationIdentifier);
    }
    if (!encode) {
        if (d) {
            d->encoderSkippedEncodingBody(this, body, data, packetType, destinationIdentifier);
        }
        return;
    }
    // Counted before queueing, so a packet offered right after this one already finds the encoder
    // busy.
    ++m_operations;
    // The lambda holds the shared pointer, which keeps the operation alive until main() returns
    // even though the encoder keeps no reference to it.
    auto operation = std::make_shared<OCPPacketEncodingOperation>(body, data, packetType, destinationIdentifier);
    operation->setDelegate(this);
    // The operation counts as done once its bytes (or its failure) are handed over, so that
    // a packet offered in reaction to them is not taken for one offered while busy.
    m_encodingQueue.async([operation] { operation->main(); });
}

void OCPPacketEncoder::packetEncodingOperationDidOutputData(OCPPacketEncodingOperation* operation,
                                                            const QByteArray& data,
                                                            const QStringList& destinationIdentifier) {
    --m_operations;
    if (OCPPacketEncoderDelegate* d = delegate()) {
        // The forced flag is recomputed from the operation's own packet type and passed on as
        // enqueuementForced.
        d->encoderDidOutputData(this, data, operation->packetType() == OCPPacketTypeForced, destinationIdentifier);
    }
}

void OCPPacketEncoder::packetEncodingOperationFailedEncoding(OCPPacketEncodingOperation* operation,
                                                             const platform::Error& error) {
    --m_operations;
    if (OCPPacketEncoderDelegate* d = delegate()) {
        d->encoderFailedEncodingBody(this, operation->body(), operation->data(), operation->packetType(),
                                     operation->destinationIdentifier(), error);
    }
}
