/*
 * Parses the extended device info dataset into three code lists and prints them. parse() skips the
 * leading size word, then hands one offset variable to three sorted array reads in the order
 * events, properties, capture formats. summaryString() names event and property codes through the
 * matching code converters together with the device info, and lists capture formats as bare
 * numbers.
 */
#include "DXPTPCanonDeviceInfoEx.h"

#include "DXPTPByteReader.h"
#include "DXPTPCodeConverter.h"
#include "PTPArray.h"
#include "PTPString.h"

std::shared_ptr<DXPTPCanonDeviceInfoEx> DXPTPCanonDeviceInfoEx::deviceInfoExWithData(const QByteArray& data) {
    return wrapperWithData<DXPTPCanonDeviceInfoEx>(data);
}

void DXPTPCanonDeviceInfoEx::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    // The reader throws DXPTPRangeError when fewer than 4 bytes arrived.
    reader.readUInt32(); // the dataset's size, not needed
    qsizetype offset = reader.offset();
    m_supportedEvents = PTPArray::sortedArrayFromUInt32PTPData(data, offset);
    m_supportedDeviceProperties = PTPArray::sortedArrayFromUInt32PTPData(data, offset);
    m_supportedCaptureFormats = PTPArray::sortedArrayFromUInt32PTPData(data, offset);
}

QString DXPTPCanonDeviceInfoEx::summaryString() const {
    QString text;
    text += PTPString::stringFromArray(m_supportedEvents, QStringLiteral("Events supported"),
                                       &DXPTPCodeConverter::converterForEventCodes(), deviceInfo().get())
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_supportedDeviceProperties, QStringLiteral("Properties supported"),
                                       &DXPTPCodeConverter::converterForPropertyCodes(), deviceInfo().get())
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_supportedCaptureFormats, QStringLiteral("Capture Formats supported"))
            + QStringLiteral("\n");
    return text;
}
