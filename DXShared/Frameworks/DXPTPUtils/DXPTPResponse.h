#pragma once

#include "DXPTPResponseContainer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class DXPTPDeviceInfo;

// What came back for one request: the response block and the data phase received.
class DXPTPResponse {
public:
    DXPTPResponse(const QByteArray& responseData, const QByteArray& inData);
    static std::shared_ptr<DXPTPResponse> responseWithResponseData(const QByteArray& responseData,
                                                                   const QByteArray& inData);

    // None when the block did not parse.
    const std::optional<DXPTPResponseContainer>& responseContainer() const { return m_responseContainer; }
    const QByteArray& inData() const { return m_inData; }
    void setInData(const QByteArray& data) { m_inData = data; }
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    void setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) { m_deviceInfo = std::move(deviceInfo); }

    // 0 when the block did not parse; 0x2001 means OK.
    uint16_t responseCode() const;
    QByteArray responseData() const { return m_responseData; }

    QString description() const;

private:
    QByteArray m_responseData;
    std::optional<DXPTPResponseContainer> m_responseContainer;
    QByteArray m_inData;
    std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
};
