/*
 * Builds PTP requests around a command container and describes them for logs. The description
 * names the operation code through the converter using the request's device info, which may be
 * unset, and describes the command bytes and the out-data.
 */
#include "DXPTPRequest.h"

#include "DXPTPCodeConverter.h"
#include "DXPTPDescriptions.h"
#include "DXPTPDeviceInfo.h"

DXPTPRequest::DXPTPRequest(uint16_t operationCode) : m_commandContainer(operationCode) {}

DXPTPRequest DXPTPRequest::requestWithOperationCode(uint16_t operationCode) { return DXPTPRequest(operationCode); }

// Replaces the container's parameter list with this single value.
DXPTPRequest DXPTPRequest::requestWithOperationCode(uint16_t operationCode, uint32_t parameter) {
    DXPTPRequest request(operationCode);
    request.m_commandContainer.setParameters({parameter});
    return request;
}

QString DXPTPRequest::description() const {
    return QStringLiteral("<DXPTPRequest>\nOpcode: %1,\nCommandData: %2,\nPayloadData: %3")
        .arg(DXPTPCodeConverter::converterForOperationCodes().nameForCode(operationCode(), m_deviceInfo.get()),
             DXPTPDescriptions::dataDescription(commandData()), DXPTPDescriptions::dataDescription(m_outData));
}
