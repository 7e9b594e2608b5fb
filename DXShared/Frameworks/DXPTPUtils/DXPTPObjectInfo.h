/*
 * Holds each field of one object's info as a plain value with a getter and a setter. parse() fills
 * the fields from the wrapped bytes, and summaryString() reports them. Every numeric field starts
 * at 0 and every string starts empty.
 */
#pragma once

#include "DXPTPDataWrapper.h"

#include <cstdint>

// The answer to GetObjectInfo. The handle is not part of the dataset; whoever asked for the
// info sets it. Dates stay text as the camera sent them.
class DXPTPObjectInfo : public DXPTPDataWrapper {
public:
    uint32_t handle() const { return m_handle; }
    // The handle is the one value the caller must supply; parse() overwrites every other field.
    void setHandle(uint32_t v) { m_handle = v; }
    uint32_t storageID() const { return m_storageID; }
    // Setters change only the field and do not touch the wrapped bytes the camera sent.
    void setStorageID(uint32_t v) { m_storageID = v; }
    // A format code, which summaryString() names through the format-code converter.
    uint16_t objectFormat() const { return m_objectFormat; }
    void setObjectFormat(uint16_t v) { m_objectFormat = v; }
    uint16_t protectionStatus() const { return m_protectionStatus; }
    void setProtectionStatus(uint16_t v) { m_protectionStatus = v; }
    // Stored unsigned, but summaryString() prints it signed, so a size above 2147483647 appears
    // negative.
    uint32_t objectCompressedSize() const { return m_objectCompressedSize; }
    void setObjectCompressedSize(uint32_t v) { m_objectCompressedSize = v; }
    // Unlike objectFormat, this code is printed as a plain decimal number.
    uint16_t thumbFormat() const { return m_thumbFormat; }
    void setThumbFormat(uint16_t v) { m_thumbFormat = v; }
    uint32_t thumbCompressedSize() const { return m_thumbCompressedSize; }
    void setThumbCompressedSize(uint32_t v) { m_thumbCompressedSize = v; }
    uint32_t thumbPixWidth() const { return m_thumbPixWidth; }
    void setThumbPixWidth(uint32_t v) { m_thumbPixWidth = v; }
    uint32_t thumbPixHeight() const { return m_thumbPixHeight; }
    void setThumbPixHeight(uint32_t v) { m_thumbPixHeight = v; }
    uint32_t imagePixWidth() const { return m_imagePixWidth; }
    void setImagePixWidth(uint32_t v) { m_imagePixWidth = v; }
    uint32_t imagePixHeight() const { return m_imagePixHeight; }
    void setImagePixHeight(uint32_t v) { m_imagePixHeight = v; }
    uint32_t imageBitDepth() const { return m_imageBitDepth; }
    void setImageBitDepth(uint32_t v) { m_imageBitDepth = v; }
    // The handle of the containing object, printed as 8-digit hex.
    uint32_t parentObject() const { return m_parentObject; }
    void setParentObject(uint32_t v) { m_parentObject = v; }
    uint16_t associationType() const { return m_associationType; }
    void setAssociationType(uint16_t v) { m_associationType = v; }
    uint32_t associationDesc() const { return m_associationDesc; }
    void setAssociationDesc(uint32_t v) { m_associationDesc = v; }
    uint32_t sequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(uint32_t v) { m_sequenceNumber = v; }
    const QString& filename() const { return m_filename; }
    void setFilename(const QString& v) { m_filename = v; }
    // Date text exactly as the camera sent it; nothing here parses it.
    const QString& captureDateString() const { return m_captureDateString; }
    void setCaptureDateString(const QString& v) { m_captureDateString = v; }
    const QString& modificationDateString() const { return m_modificationDateString; }
    void setModificationDateString(const QString& v) { m_modificationDateString = v; }
    const QString& keywords() const { return m_keywords; }
    void setKeywords(const QString& v) { m_keywords = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    // Stays 0 after parse() until setHandle() is called.
    uint32_t m_handle = 0;
    uint32_t m_storageID = 0;
    uint16_t m_objectFormat = 0;
    uint16_t m_protectionStatus = 0;
    uint32_t m_objectCompressedSize = 0;
    uint16_t m_thumbFormat = 0;
    uint32_t m_thumbCompressedSize = 0;
    uint32_t m_thumbPixWidth = 0;
    uint32_t m_thumbPixHeight = 0;
    uint32_t m_imagePixWidth = 0;
    uint32_t m_imagePixHeight = 0;
    uint32_t m_imageBitDepth = 0;
    uint32_t m_parentObject = 0;
    uint16_t m_associationType = 0;
    uint32_t m_associationDesc = 0;
    uint32_t m_sequenceNumber = 0;
    // Strings remain empty until parse() reads them from the data that follows the 52 fixed bytes.
    QString m_filename;
    QString m_captureDateString;
    QString m_modificationDateString;
    QString m_keywords;
};
