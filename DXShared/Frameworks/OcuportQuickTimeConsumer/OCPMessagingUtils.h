#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class OCPPacketEncoder;

// The camera side's messages, each handed to an encoder without payload.
class OCPMessagingUtils {
public:
    // {RefId, ContentType}, packet type 1.
    static void encodeResponseUsingEncoder(OCPPacketEncoder* encoder, int contentType,
                                           const QString& referenceIdentifier,
                                           const QStringList& destinationIdentifier);
    // {RefId, ContentType 8, InfoDictionary: the error's dictionary form}, packet type 1.
    static void encodeErrorResponseUsingEncoder(OCPPacketEncoder* encoder, int errorCode,
                                                const QString& referenceIdentifier,
                                                const QStringList& destinationIdentifier);
    // {ContentType, InfoDictionary when given}, packet type 2.
    static void encodeMessageUsingEncoder(OCPPacketEncoder* encoder, int contentType, const QVariantMap& infoDictionary,
                                          const QStringList& destinationIdentifier);
};
