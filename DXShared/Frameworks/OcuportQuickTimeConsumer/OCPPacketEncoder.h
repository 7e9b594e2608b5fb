#pragma once

#include "DispatchQueue.h"
#include "Error.h"
#include "OCPPacketEncodingOperation.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class OCPPacketEncoder;

// What the camera-side encoder tells its owner, on the encoder's queue.
class OCPPacketEncoderDelegate {
public:
    virtual ~OCPPacketEncoderDelegate();
    virtual void encoderDidOutputData(OCPPacketEncoder* encoder, const QByteArray& data, bool enqueuementForced,
                                      const QStringList& destinationIdentifier) = 0;
    // Asked for every packet that a busy sender may drop (type 2); without an answer of
    // true such packets are never encoded.
    virtual bool encoderShouldStartEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                                const QStringList&) {
        return false;
    }
    virtual void encoderSkippedEncodingBody(OCPPacketEncoder*, const QVariantMap&, const QByteArray&, std::uint8_t,
                                            const QStringList&) {}
    virtual void encoderFailedEncodingBody(OCPPacketEncoder* encoder, const QVariantMap& body, const QByteArray& data,
                                           std::uint8_t packetType, const QStringList& destinationIdentifier,
                                           const platform::Error& error) = 0;
};

// The camera's packet encoder: one packet at a time on its own queue. A packet of type 2
// offered while an earlier one is still being encoded is skipped; type 1 never is.
class OCPPacketEncoder : private OCPPacketEncodingOperationDelegate {
public:
    explicit OCPPacketEncoder(OCPPacketEncoderDelegate* delegate);
    // Cancels what waits and waits for the running packet.
    ~OCPPacketEncoder() override;

    void encodeBody(const QVariantMap& body, const QByteArray& data, std::uint8_t packetType,
                    const QStringList& destinationIdentifier);

    // Packets queued or being encoded.
    int operationCount() const { return m_operations; }

private:
    void packetEncodingOperationDidOutputData(OCPPacketEncodingOperation* operation, const QByteArray& data,
                                              const QStringList& destinationIdentifier) override;
    void packetEncodingOperationFailedEncoding(OCPPacketEncodingOperation* operation,
                                               const platform::Error& error) override;
    OCPPacketEncoderDelegate* delegate() const;

    mutable std::mutex m_mutex;
    OCPPacketEncoderDelegate* m_delegate = nullptr;
    std::atomic<int> m_operations{0};
    platform::DispatchQueue m_encodingQueue;
};
