#pragma once

#include "DXPTPEvent.h"

#include <QList>

// The data phase of Nikon's get-event operation: a uint16 record count, then 6-byte records
// of uint16 event code and uint32 parameter.
class DXPTPEventArray : public DXPTPDataWrapper {
public:
    const QList<std::shared_ptr<DXPTPEvent>>& eventArray() const { return m_eventArray; }

    // Hands the device info to every event as well.
    void setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) override;
    QString summaryString() const override;

protected:
    void parse() override;

private:
    QList<std::shared_ptr<DXPTPEvent>> m_eventArray;
};
