/*
 * Decodes a GetStorageInfo dataset into the fields of DXPTPStorageInfo and renders them as
 * labelled text lines.
 */
#include "DXPTPStorageInfo.h"

#include "DXPTPByteReader.h"
#include "PTPString.h"

void DXPTPStorageInfo::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    m_storageType = reader.readUInt16();
    m_filesystemType = reader.readUInt16();
    m_accessCapability = reader.readUInt16();
    m_maxCapacity = reader.readUInt64();
    m_freeSpaceInBytes = reader.readUInt64();
    m_freeSpaceInImages = reader.readUInt32();
    // The two strings start where the fixed fields end (2+2+2+8+8+4 = 26 bytes in). Sharing offset
    // makes the volume label start right after the description, and either string reads as "-"
    // when absent.
    qsizetype offset = reader.offset();
    m_storageDescription = PTPString::stringWithPTPData(data, offset);
    m_volumeLabel = PTPString::stringWithPTPData(data, offset);
}

QString DXPTPStorageInfo::summaryString() const {
    auto hex = [](uint16_t value) { return QStringLiteral("0x%1").arg(value, 4, 16, QChar('0')); };
    QString text;
    text += QStringLiteral("Storage type: %1\n").arg(hex(m_storageType));
    text += QStringLiteral("Filesystem type: %1\n").arg(hex(m_filesystemType));
    text += QStringLiteral("Access capability: %1\n").arg(hex(m_accessCapability));
    text += QStringLiteral("Max capacity: %1\n").arg(qint64(m_maxCapacity));
    text += QStringLiteral("Free space in bytes: %1\n").arg(qint64(m_freeSpaceInBytes));
    // Printed as a signed 32-bit number, so 0xFFFFFFFF shows as -1.
    text += QStringLiteral("Free space in images: %1\n").arg(int32_t(m_freeSpaceInImages));
    text += QStringLiteral("Storage description: %1\n").arg(m_storageDescription);
    text += QStringLiteral("Volume label: %1\n").arg(m_volumeLabel);
    return text;
}
