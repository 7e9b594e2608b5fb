#pragma once

#include "DXPTPDataWrapper.h"

#include <cstdint>

// One PTP event: its code and first parameter. Read either from an event record as the
// transport delivers it (code at bytes 6-7, parameter at 8-11) or from a 6-byte record of
// Nikon's event list (code at 0-1, parameter at 2-5).
class DXPTPEvent : public DXPTPDataWrapper {
public:
    // From a 6-byte Nikon event-list record; none for null data or a short record.
    static std::shared_ptr<DXPTPEvent> wrapperWithNikonEventArrayTypeAndParameterData(const QByteArray& data);

    uint16_t eventCode() const { return m_eventCode; }
    void setEventCode(uint16_t v) { m_eventCode = v; }
    uint32_t eventParameter() const { return m_eventParameter; }
    void setEventParameter(uint32_t v) { m_eventParameter = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    bool m_nikonRecord = false;
    uint16_t m_eventCode = 0;
    uint32_t m_eventParameter = 0;
};
