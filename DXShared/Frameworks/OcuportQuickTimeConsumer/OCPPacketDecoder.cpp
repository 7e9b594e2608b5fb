/*
 * Unpacks one received packet into a dictionary, reads its content type and passes the matching
 * values to the delegate on the caller's thread. Capture requests, client status and interface
 * status are recognised, and any other type is dropped without a call.
 */
#include "OCPPacketDecoder.h"

#include "OCPConstants.h"
#include "OCPLog.h"
#include "OCPUtils.h"

OCPPacketDecoderDelegate::~OCPPacketDecoderDelegate() = default;

void OCPPacketDecoder::decodePacketData(const QByteArray& packet, const QString& sourceIdentifier) {
    // Without a delegate nothing is parsed, since there would be no one to report to.
    if (!m_delegate) {
        return;
    }
    const QVariantMap body = OCPUtils::descriptionFromReceivedData(packet);
    // A missing info entry yields an empty map, so the contains() checks below fail instead of
    // reading garbage.
    const QVariantMap info = body.value(kOCPBodyInfoDictionary).toMap();
    switch (body.value(kOCPBodyContentType).toInt()) {
    case OCPContentTypeCaptureRequest:
        // A request missing its width, height or reference identifier is logged and dropped,
        // rather than passed on with zero sizes or an empty identifier.
        if (!info.contains(kOCPDataTransferCaptureWidth) || !info.contains(kOCPDataTransferCaptureHeight)
            || !body.contains(kOCPBodyReferenceIdentifier)) {
            qCInfo(lcOcuport) << "missing parameter for capturing";
            return;
        }
        m_delegate->packetDecoderCaptureRequestForSize(this,
                                                       QSizeF(info.value(kOCPDataTransferCaptureWidth).toFloat(),
                                                              info.value(kOCPDataTransferCaptureHeight).toFloat()),
                                                       body.value(kOCPBodyReferenceIdentifier).toString(),
                                                       sourceIdentifier);
        break;
    case OCPContentTypeClientStatus:
        // Document size and preferred image type are checked independently. One status packet may
        // therefore produce zero, one or two delegate calls, and a size with only one dimension is
        // ignored.
        if (info.contains(kOCPClientInfoDocumentWidth) && info.contains(kOCPClientInfoDocumentHeight)) {
            m_delegate->packetDecoderDocumentSize(this,
                                                  QSizeF(info.value(kOCPClientInfoDocumentWidth).toFloat(),
                                                         info.value(kOCPClientInfoDocumentHeight).toFloat()),
                                                  sourceIdentifier);
        }
        if (info.contains(kOCPClientInfoPreferredCaptureImageDataType)) {
            m_delegate->packetDecoderPreferredCaptureImageDataType(
                this, info.value(kOCPClientInfoPreferredCaptureImageDataType).toInt(), sourceIdentifier);
        }
        break;
    case OCPContentTypeInterfaceStatus:
        // The info dictionary is passed whole and unchecked, for the delegate to read.
        m_delegate->packetDecoderInterfaceStatus(this, info, sourceIdentifier);
        break;
    default:
        break;
    }
}
