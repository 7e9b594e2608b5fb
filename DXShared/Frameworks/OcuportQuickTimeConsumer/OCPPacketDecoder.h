#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class OCPPacketDecoder;

// What the camera-side decoder finds in the client's packets.
class OCPPacketDecoderDelegate {
public:
    virtual ~OCPPacketDecoderDelegate();
    virtual void packetDecoderCaptureRequestForSize(OCPPacketDecoder*, const QSizeF&,
                                                    const QString& referenceIdentifier,
                                                    const QString& sourceIdentifier) {
        (void)referenceIdentifier;
        (void)sourceIdentifier;
    }
    virtual void packetDecoderDocumentSize(OCPPacketDecoder*, const QSizeF&, const QString&) {}
    virtual void packetDecoderPreferredCaptureImageDataType(OCPPacketDecoder*, int, const QString&) {}
    virtual void packetDecoderInterfaceStatus(OCPPacketDecoder*, const QVariantMap&, const QString&) {}
};

// The camera's decoder of client packets (capture requests, client and interface status).
// Decodes on the caller's thread.
class OCPPacketDecoder {
public:
    explicit OCPPacketDecoder(OCPPacketDecoderDelegate* delegate) : m_delegate(delegate) {}

    // One complete packet.
    void decodePacketData(const QByteArray& packet, const QString& sourceIdentifier);

private:
    OCPPacketDecoderDelegate* m_delegate;
};
