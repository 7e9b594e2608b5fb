#pragma once

#include "DXPTPCommandContainer.h"

#include <QByteArray>
#include <QString>

#include <memory>

class DXPTPDeviceInfo;

// One PTP operation ready to send: its command block and, for operations that carry data to
// the camera, the data phase.
class DXPTPRequest {
public:
    explicit DXPTPRequest(uint16_t operationCode);
    static DXPTPRequest requestWithOperationCode(uint16_t operationCode);
    static DXPTPRequest requestWithOperationCode(uint16_t operationCode, uint32_t parameter);

    const DXPTPCommandContainer& commandContainer() const { return m_commandContainer; }
    DXPTPCommandContainer& commandContainer() { return m_commandContainer; }
    void setCommandContainer(const DXPTPCommandContainer& container) { m_commandContainer = container; }
    // Null when the operation sends no data.
    const QByteArray& outData() const { return m_outData; }
    void setOutData(const QByteArray& data) { m_outData = data; }
    // Only for naming codes in descriptions.
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    void setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) { m_deviceInfo = std::move(deviceInfo); }

    uint16_t operationCode() const { return m_commandContainer.operationCode(); }
    QByteArray commandData() const { return m_commandContainer.containerData(); }

    QString description() const;

private:
    DXPTPCommandContainer m_commandContainer;
    QByteArray m_outData;
    std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
};
