/*
 * Pairs a received response block with the data-in phase. The block is parsed once, at
 * construction. If that parse fails, the container stays empty, responseCode() gives 0 and the
 * description falls back to defaults.
 */
#include "DXPTPResponse.h"

#include "DXPTPCodeConverter.h"
#include "DXPTPDescriptions.h"
#include "DXPTPDeviceInfo.h"

DXPTPResponse::DXPTPResponse(const QByteArray& responseData, const QByteArray& inData)
    : m_responseData(responseData),
      m_responseContainer(DXPTPResponseContainer::responseContainerWithContainerData(responseData)), m_inData(inData) {}

std::shared_ptr<DXPTPResponse> DXPTPResponse::responseWithResponseData(const QByteArray& responseData,
                                                                       const QByteArray& inData) {
    return std::make_shared<DXPTPResponse>(responseData, inData);
}

uint16_t DXPTPResponse::responseCode() const { return m_responseContainer ? m_responseContainer->responseCode() : 0; }

QString DXPTPResponse::description() const {
    // An unparsed block is described as type 0 with zero parameters; its raw bytes are still
    // shown.
    const uint16_t type = m_responseContainer ? m_responseContainer->type() : 0;
    const qsizetype parameters = m_responseContainer ? m_responseContainer->parameters().size() : 0;
    return QStringLiteral(
               "<DXPTPResponse>\nContainerType: %1,\nResCode: %2,\nNumber of Parameters: %3,\nResponseData: %4")
        .arg(DXPTPGenericContainer::stringForContainerType(type),
             DXPTPCodeConverter::converterForResponseCodes().nameForCode(responseCode(), m_deviceInfo.get()),
             QString::number(parameters), DXPTPDescriptions::dataDescription(m_responseData));
}
