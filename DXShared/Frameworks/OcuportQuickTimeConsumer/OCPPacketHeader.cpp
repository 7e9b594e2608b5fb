/*
 * Converts between the header struct and its 12 wire bytes, with the two lengths at offsets 4 and
 * 8 in big-endian order. Bytes 2 and 3 are written as zero and ignored when read.
 */
#include "OCPPacketHeader.h"

#include <QtEndian>

OCPPacketHeader OCPPacketHeader::fromBytes(const QByteArray& data) {
    OCPPacketHeader h;
    // Short input yields an all-zero header rather than a read past the buffer.
    if (data.size() < kSize) {
        return h;
    }
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    h.version = p[0];
    h.packetType = p[1];
    h.plistLength = qFromBigEndian<quint32>(p + 4);
    h.payloadLength = qFromBigEndian<quint32>(p + 8);
    return h;
}

QByteArray OCPPacketHeader::bytes() const {
    QByteArray out(kSize, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    p[0] = version;
    p[1] = packetType;
    qToBigEndian<quint32>(plistLength, p + 4);
    qToBigEndian<quint32>(payloadLength, p + 8);
    return out;
}
