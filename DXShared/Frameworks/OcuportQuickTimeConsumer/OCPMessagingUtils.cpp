/*
 * Builds the three message bodies the camera side sends and hands each to the encoder with an
 * empty payload and the given destinations. Responses and errors go out with the forced packet
 * type, other messages with the droppable one.
 */
#include "OCPMessagingUtils.h"

#include "OCPConstants.h"
#include "OCPPacketEncoder.h"
#include "OcuportError.h"

void OCPMessagingUtils::encodeResponseUsingEncoder(OCPPacketEncoder* encoder, int contentType,
                                                   const QString& referenceIdentifier,
                                                   const QStringList& destinationIdentifier) {
    // A plain response is just the reference identifier and the content type.
    encoder->encodeBody({{kOCPBodyReferenceIdentifier, referenceIdentifier}, {kOCPBodyContentType, contentType}},
                        QByteArray(), OCPPacketTypeForced, destinationIdentifier);
}

void OCPMessagingUtils::encodeErrorResponseUsingEncoder(OCPPacketEncoder* encoder, int errorCode,
                                                        const QString& referenceIdentifier,
                                                        const QStringList& destinationIdentifier) {
    // The error body puts OcuportError's dictionary form of the code under the info dictionary
    // key.
    encoder->encodeBody(
        {{kOCPBodyReferenceIdentifier, referenceIdentifier},
         {kOCPBodyContentType, OCPContentTypeError},
         {kOCPBodyInfoDictionary, OcuportError::ocuportErrorDictionaryRepresentationWithCode(errorCode)}},
        QByteArray(), OCPPacketTypeForced, destinationIdentifier);
}

void OCPMessagingUtils::encodeMessageUsingEncoder(OCPPacketEncoder* encoder, int contentType,
                                                  const QVariantMap& infoDictionary,
                                                  const QStringList& destinationIdentifier) {
    QVariantMap body{{kOCPBodyContentType, contentType}};
    // An empty info dictionary is left out of the body entirely.
    if (!infoDictionary.isEmpty()) {
        body.insert(kOCPBodyInfoDictionary, infoDictionary);
    }
    encoder->encodeBody(body, QByteArray(), OCPPacketTypeDroppable, destinationIdentifier);
}
