/*
 * Declares a single-packet encoding job and the callback interface it reports through. The job
 * keeps its inputs, fills bodyData and payloadData as it works and, when a delegate is set, calls
 * exactly one of the delegate's two methods before main() returns.
 */
#pragma once

#include "Error.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

class OCPPacketEncodingOperation;

// Implemented by whoever queues the job. Both methods are called from inside main(), on its
// thread.
class OCPPacketEncodingOperationDelegate {
public:
    virtual ~OCPPacketEncodingOperationDelegate();
    virtual void packetEncodingOperationDidOutputData(OCPPacketEncodingOperation* operation, const QByteArray& data,
                                                      const QStringList& destinationIdentifier) = 0;
    virtual void packetEncodingOperationFailedEncoding(OCPPacketEncodingOperation* operation,
                                                       const platform::Error& error) = 0;
};

// One packet to encode on the camera side: archive the body, write the header, join
// header, body and payload, and hand the bytes to the delegate.
class OCPPacketEncodingOperation {
public:
    // A job with empty inputs and packet type 0.
    OCPPacketEncodingOperation() : OCPPacketEncodingOperation({}, {}, 0, {}) {}
    OCPPacketEncodingOperation(QVariantMap body, QByteArray data, std::uint8_t packetType,
                               QStringList destinationIdentifier);

    // The delegate is not owned, so it must outlive any running main(). Without a delegate, main()
    // still builds the packet but reports nothing.
    void setDelegate(OCPPacketEncodingOperationDelegate* delegate) { m_delegate = delegate; }
    void main();

    const QVariantMap& body() const { return m_body; }
    const QByteArray& data() const { return m_data; }
    std::uint8_t packetType() const { return m_packetType; }
    const QStringList& destinationIdentifier() const { return m_destinationIdentifier; }
    // Both buffers are empty until main() has run. payloadData is the payload as given; bodyData
    // is the archived dictionary.
    const QByteArray& bodyData() const { return m_bodyData; }
    const QByteArray& payloadData() const { return m_payloadData; }

private:
    QVariantMap m_body;
    QByteArray m_data;
    std::uint8_t m_packetType = 0;
    QStringList m_destinationIdentifier;
    QByteArray m_bodyData;
    QByteArray m_payloadData;
    OCPPacketEncodingOperationDelegate* m_delegate = nullptr;
};
