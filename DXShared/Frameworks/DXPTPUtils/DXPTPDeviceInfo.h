/*
 * Declares the parsed device info dataset. A factory parses bytes through the base class, parse()
 * fills the fields in the dataset's order, and summaryString() turns them into log text. Every
 * field also has a setter, so an info can be built by hand without any bytes.
 */
#pragma once

#include "DXPTPDataWrapper.h"

#include <QList>

#include <cstdint>

// The answer to GetDeviceInfo: what the camera is and which operations, events, properties
// and formats it offers. The code lists are kept sorted ascending.
class DXPTPDeviceInfo : public DXPTPDataWrapper {
public:
    // Returns none for null data or for data that ends before the last field.
    static std::shared_ptr<DXPTPDeviceInfo> deviceInfoWithData(const QByteArray& data);

    uint16_t standardVersion() const { return m_standardVersion; }
    void setStandardVersion(uint16_t v) { m_standardVersion = v; }
    uint32_t vendorExtensionID() const { return m_vendorExtensionID; }
    void setVendorExtensionID(uint32_t v) { m_vendorExtensionID = v; }
    uint16_t vendorExtensionVersion() const { return m_vendorExtensionVersion; }
    void setVendorExtensionVersion(uint16_t v) { m_vendorExtensionVersion = v; }
    const QString& vendorExtensionDesc() const { return m_vendorExtensionDesc; }
    void setVendorExtensionDesc(const QString& v) { m_vendorExtensionDesc = v; }
    uint16_t functionalMode() const { return m_functionalMode; }
    void setFunctionalMode(uint16_t v) { m_functionalMode = v; }
    // Codes are uint16 in the data but held as uint32. The validator looks operations up in this
    // list with contains().
    const QList<uint32_t>& supportedOperations() const { return m_supportedOperations; }
    // This and the other list setters store the list as given; only parse() sorts.
    void setSupportedOperations(const QList<uint32_t>& v) { m_supportedOperations = v; }
    const QList<uint32_t>& supportedEvents() const { return m_supportedEvents; }
    void setSupportedEvents(const QList<uint32_t>& v) { m_supportedEvents = v; }
    const QList<uint32_t>& supportedDeviceProperties() const { return m_supportedDeviceProperties; }
    void setSupportedDeviceProperties(const QList<uint32_t>& v) { m_supportedDeviceProperties = v; }
    const QList<uint32_t>& captureFormats() const { return m_captureFormats; }
    void setCaptureFormats(const QList<uint32_t>& v) { m_captureFormats = v; }
    const QList<uint32_t>& imageFormats() const { return m_imageFormats; }
    void setImageFormats(const QList<uint32_t>& v) { m_imageFormats = v; }
    const QString& manufacturer() const { return m_manufacturer; }
    void setManufacturer(const QString& v) { m_manufacturer = v; }
    const QString& model() const { return m_model; }
    void setModel(const QString& v) { m_model = v; }
    const QString& deviceVersion() const { return m_deviceVersion; }
    void setDeviceVersion(const QString& v) { m_deviceVersion = v; }
    const QString& serialNumber() const { return m_serialNumber; }
    void setSerialNumber(const QString& v) { m_serialNumber = v; }

    // Multi-line text: the device's identity first, then versions and mode, then each code list
    // with names from the converters.
    QString summaryString() const override;

protected:
    // Reads from wrapperData(). A field past the end throws, and the factory turns that into no
    // info.
    void parse() override;

private:
    // Zero or empty until parse() or a setter fills them.
    uint16_t m_standardVersion = 0;
    uint32_t m_vendorExtensionID = 0;
    uint16_t m_vendorExtensionVersion = 0;
    QString m_vendorExtensionDesc;
    uint16_t m_functionalMode = 0;
    QList<uint32_t> m_supportedOperations;
    QList<uint32_t> m_supportedEvents;
    QList<uint32_t> m_supportedDeviceProperties;
    QList<uint32_t> m_captureFormats;
    QList<uint32_t> m_imageFormats;
    QString m_manufacturer;
    QString m_model;
    QString m_deviceVersion;
    QString m_serialNumber;
};
