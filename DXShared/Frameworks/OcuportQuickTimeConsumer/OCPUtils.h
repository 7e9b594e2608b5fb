#pragma once

#include "Bitmap.h"
#include "OCPPacketHeader.h"
#include "OCPPixelBuffer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <cstdint>

// The client's packet builder and parsers, and the small helpers of the wire format.
class OCPUtils {
public:
    // Header (version 1, the packet type, payload length 0) followed by the keyed archive
    // of body. Empty when the body cannot be archived.
    static QByteArray dataForSendingBody(const QVariantMap& body, std::uint8_t packetType);

    // A whole packet with a payload: header, archived body, payload. Empty when the body
    // cannot be archived or a length does not fit the header.
    static QByteArray dataForSendingBody(const QVariantMap& body, const QByteArray& payload, std::uint8_t packetType);

    static OCPPacketHeader headerFromData(const QByteArray& data);

    // The dictionary archived in the body of a packet (the bytes after the header, as long as
    // the header says). Empty for a packet shorter than its header claims, for a body that is
    // not an archive of a dictionary, or one that the restricted reader refuses.
    static QVariantMap plistFromData(const QByteArray& data, const OCPPacketHeader& header);

    // The payload of a packet: the bytes after the body, as long as the header says; empty
    // when the packet is shorter.
    static QByteArray dataFromData(const QByteArray& data, const OCPPacketHeader& header);

    // plistFromData with the packet's own header.
    static QVariantMap descriptionFromReceivedData(const QByteArray& data);

    // A new globally unique string.
    static QString uniqueReferenceString();

    // The TXT record's date pattern and its text form. The pattern keeps its historical
    // (CLDR) meaning: week-based year, month, day of the year, hour, month again and
    // hundredths of a second, so a parsed date knows year, day of the year, hour and
    // hundredths only, and comparisons work at that grain. Both directions use UTC.
    static QString dateFormat();
    static QString stringFromDate(const QDateTime& date);
    static QDateTime dateFromString(const QString& text);

    // A copy of a flat 32-bit BGRA buffer as a bitmap (premultiplied alpha).
    static imaging::Bitmap newImageFromImageBuffer(const OCPPixelBuffer& buffer);

    static QString documentDirectory();
    static QString temporaryDirectory();
};
