/*
 * Parses one event's code and parameter from either record layout, and names the code for logs.
 */
#include "DXPTPEvent.h"

#include "DXPTPByteReader.h"
#include "DXPTPCodeConverter.h"

std::shared_ptr<DXPTPEvent> DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(const QByteArray& data) {
    if (data.isNull()) {
        return nullptr;
    }
    auto event = std::make_shared<DXPTPEvent>();
    // Set before parseInto() because parse() picks its start offset from it.
    event->m_nikonRecord = true;
    if (!parseInto(*event, data)) {
        return nullptr;
    }
    return event;
}

void DXPTPEvent::parse() {
    DXPTPByteReader reader(wrapperData(), m_nikonRecord ? 0 : 6);
    m_eventCode = reader.readUInt16();
    m_eventParameter = reader.readUInt32();
}

QString DXPTPEvent::summaryString() const {
    // Names the code with the attached device info, if there is one. The parameter prints as hex
    // with at least 4 digits.
    return QStringLiteral("     EventCode: %1   ")
               .arg(DXPTPCodeConverter::converterForEventCodes().nameForCode(m_eventCode, deviceInfo().get()))
           + QStringLiteral("Param: 0x%1").arg(m_eventParameter, 4, 16, QChar('0'));
}
