/*
 * Reads a device info dataset field by field and describes it for logs. The fixed-size numbers go
 * through a byte reader. The strings and code lists go through PTPString and PTPArray, which take
 * the same offset and move it past what they read. The offset passes between them in the dataset's
 * order, so each field starts where the previous one ended. Descriptions hand this info to the
 * operation, event and property converters, so those names can follow the camera's maker.
 */
#include "DXPTPDeviceInfo.h"

#include "DXPTPByteReader.h"
#include "DXPTPCodeConverter.h"
#include "PTPArray.h"
#include "PTPString.h"

std::shared_ptr<DXPTPDeviceInfo> DXPTPDeviceInfo::deviceInfoWithData(const QByteArray& data) {
    return wrapperWithData<DXPTPDeviceInfo>(data);
}

void DXPTPDeviceInfo::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    m_standardVersion = reader.readUInt16();
    m_vendorExtensionID = reader.readUInt32();
    m_vendorExtensionVersion = reader.readUInt16();
    // Hands the reader's position to the string parser and takes back the advanced position, so
    // the functional mode is read right after the variable-length description.
    qsizetype offset = reader.offset();
    m_vendorExtensionDesc = PTPString::stringWithPTPData(data, offset);
    reader.setOffset(offset);
    m_functionalMode = reader.readUInt16();
    offset = reader.offset();
    // From here on only the one offset moves, in a fixed order: five code lists, each stored
    // sorted, then manufacturer, model, device version and serial number.
    m_supportedOperations = PTPArray::sortedArrayFromUInt16PTPData(data, offset);
    m_supportedEvents = PTPArray::sortedArrayFromUInt16PTPData(data, offset);
    m_supportedDeviceProperties = PTPArray::sortedArrayFromUInt16PTPData(data, offset);
    m_captureFormats = PTPArray::sortedArrayFromUInt16PTPData(data, offset);
    m_imageFormats = PTPArray::sortedArrayFromUInt16PTPData(data, offset);
    m_manufacturer = PTPString::stringWithPTPData(data, offset);
    m_model = PTPString::stringWithPTPData(data, offset);
    m_deviceVersion = PTPString::stringWithPTPData(data, offset);
    m_serialNumber = PTPString::stringWithPTPData(data, offset);
}

QString DXPTPDeviceInfo::summaryString() const {
    QString text;
    text += QStringLiteral("Manufacturer: %1\n").arg(m_manufacturer);
    text += QStringLiteral("Model: %1\n").arg(m_model);
    text += QStringLiteral("Device version: %1\n").arg(m_deviceVersion);
    text += QStringLiteral("Serial number: %1\n\n").arg(m_serialNumber);
    text += QStringLiteral("Standard version: %1\n").arg(int(m_standardVersion));
    text += QStringLiteral("Vendor extension id: %1\n").arg(int32_t(m_vendorExtensionID));
    text += QStringLiteral("Vendor extension version: %1\n").arg(int(m_vendorExtensionVersion));
    text += QStringLiteral("Vendor extension desc: %1\n\n").arg(m_vendorExtensionDesc);
    text += QStringLiteral("Functional mode: %1\n\n").arg(int(m_functionalMode));
    // Passing this lets the converter use the maker's names for operations, events and properties.
    // Formats are named without a device info.
    text += PTPString::stringFromArray(m_supportedOperations, QStringLiteral("Operations supported"),
                                       &DXPTPCodeConverter::converterForOperationCodes(), this)
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_supportedEvents, QStringLiteral("Events supported"),
                                       &DXPTPCodeConverter::converterForEventCodes(), this)
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_supportedDeviceProperties, QStringLiteral("Properties supported"),
                                       &DXPTPCodeConverter::converterForPropertyCodes(), this)
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_captureFormats, QStringLiteral("Capture formats"),
                                       &DXPTPCodeConverter::converterForFormatCodes(), nullptr)
            + QStringLiteral("\n");
    text += PTPString::stringFromArray(m_imageFormats, QStringLiteral("Image formats"),
                                       &DXPTPCodeConverter::converterForFormatCodes(), nullptr)
            + QStringLiteral("\n");
    return text;
}
