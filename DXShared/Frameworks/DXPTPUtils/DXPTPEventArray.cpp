/*
 * Splits a Nikon event list into events, each parsed from its own 6-byte slice, and passes the
 * device info down to them.
 */
#include "DXPTPEventArray.h"

#include "DXPTPByteReader.h"

void DXPTPEventArray::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    const uint16_t count = reader.readUInt16();
    // Check the whole list against the data before anything is made.
    reader.require(6 * qsizetype(count));
    m_eventArray.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        // Record i starts after the 2-byte count. With a count of 2, the records are bytes 2-7 and
        // 8-13.
        auto event = DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(data.mid(2 + 6 * i, 6));
        if (!event) {
            throw DXPTPRangeError("PTP data: event record beyond the end of the list");
        }
        m_eventArray.append(event);
    }
}

void DXPTPEventArray::setDeviceInfo(std::shared_ptr<DXPTPDeviceInfo> deviceInfo) {
    for (const auto& event : m_eventArray) {
        event->setDeviceInfo(deviceInfo);
    }
    DXPTPDataWrapper::setDeviceInfo(std::move(deviceInfo));
}

QString DXPTPEventArray::summaryString() const {
    QString text = QStringLiteral("DXPTPEventArray:\n{\n");
    for (const auto& event : m_eventArray) {
        // Each event's own line goes between the braces, indented by a tab.
        text += QStringLiteral("\t%1,\n").arg(event->summaryString());
    }
    return text + QStringLiteral("}\n");
}
