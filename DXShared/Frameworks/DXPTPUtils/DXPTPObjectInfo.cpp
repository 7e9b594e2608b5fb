/*
 * Decodes the GetObjectInfo dataset into fields and renders them as an aligned report of one
 * labelled line per field. parse() reads the fixed-size fields in dataset order and then the
 * strings that follow them. summaryString() prints codes and IDs as zero-padded hex, sizes and
 * dimensions as signed decimals, and names the object format through the format-code converter.
 */
#include "DXPTPObjectInfo.h"

#include "DXPTPByteReader.h"
#include "DXPTPCodeConverter.h"
#include "PTPString.h"

void DXPTPObjectInfo::parse() {
    const QByteArray& data = wrapperData();
    DXPTPByteReader reader(data);
    // The fixed part holds four 16-bit and eleven 32-bit fields, 52 bytes in all, so the filename
    // starts at offset 52.
    m_storageID = reader.readUInt32();
    m_objectFormat = reader.readUInt16();
    m_protectionStatus = reader.readUInt16();
    m_objectCompressedSize = reader.readUInt32();
    m_thumbFormat = reader.readUInt16();
    m_thumbCompressedSize = reader.readUInt32();
    m_thumbPixWidth = reader.readUInt32();
    m_thumbPixHeight = reader.readUInt32();
    m_imagePixWidth = reader.readUInt32();
    m_imagePixHeight = reader.readUInt32();
    m_imageBitDepth = reader.readUInt32();
    m_parentObject = reader.readUInt32();
    m_associationType = reader.readUInt16();
    m_associationDesc = reader.readUInt32();
    m_sequenceNumber = reader.readUInt32();
    // The four strings are read through one shared offset that starts where the byte reader
    // stopped: filename, capture date, modification date, keywords. m_handle is not in the data
    // and is left as it was.
    qsizetype offset = reader.offset();
    m_filename = PTPString::stringWithPTPData(data, offset);
    m_captureDateString = PTPString::stringWithPTPData(data, offset);
    m_modificationDateString = PTPString::stringWithPTPData(data, offset);
    m_keywords = PTPString::stringWithPTPData(data, offset);
}

QString DXPTPObjectInfo::summaryString() const {
    // Labels are right-aligned so that every colon stands in column 26.
    auto line = [](const char* label, const QString& value) {
        return QStringLiteral("%1: %2").arg(QLatin1String(label), 25).arg(value);
    };
    // Hex output is zero-padded and lowercase; for example, handle 26 prints as 0x0000001a.
    auto hex = [](uint32_t value, int digits) { return QStringLiteral("0x%1").arg(value, digits, 16, QChar('0')); };
    // The cast to int32_t prints values signed, so 0xFFFFFFFF appears as -1.
    auto number = [](uint32_t value) { return QString::number(int32_t(value)); };
    const QStringList lines{
        QStringLiteral("[DXPTPObjectInfo]"),
        line("Handle", hex(m_handle, 8)),
        line("Storage ID", hex(m_storageID, 8)),
        line("Object format",
             DXPTPCodeConverter::converterForFormatCodes().nameForCode(m_objectFormat, deviceInfo().get())),
        line("Protection status", hex(m_protectionStatus, 4)),
        line("Object compression size", number(m_objectCompressedSize)),
        line("Thumb format", number(m_thumbFormat)),
        line("Thumb compressed size", number(m_thumbCompressedSize)),
        line("Thumb pix width", number(m_thumbPixWidth)),
        line("Thumb pix height", number(m_thumbPixHeight)),
        line("Image pix width", number(m_imagePixWidth)),
        line("Image pix height", number(m_imagePixHeight)),
        line("Image bit depth", number(m_imageBitDepth)),
        line("Parent object ID", hex(m_parentObject, 8)),
        line("Association type", hex(m_associationType, 4)),
        line("Association desc", hex(m_associationDesc, 8)),
        line("Sequence number", hex(m_sequenceNumber, 8)),
        line("Filename", m_filename),
        line("Capture date", m_captureDateString),
        line("Modification date", m_modificationDateString),
        line("Keywords", m_keywords),
    };
    return lines.join(QChar('\n'));
}
