#pragma once

// Names of PCI and USB vendors, devices and classes from the id databases that lspci and
// lsusb read (the pci.ids and usb.ids files). A missing database gives empty names, and the
// caller shows the numbers instead.

#include <QHash>
#include <QString>

#include <cstdint>

namespace platform {

class HardwareIds {
public:
    // Reads an id database; an unreadable file gives an empty table.
    explicit HardwareIds(const QString& path);

    bool isEmpty() const { return m_vendors.isEmpty(); }
    QString vendorName(uint16_t vendor) const;
    QString deviceName(uint16_t vendor, uint16_t device) const;
    // PCI only: the subclass name of a class code (0x0300 gives "VGA compatible controller"),
    // else the class name.
    QString className(uint8_t baseClass, uint8_t subClass) const;

    // The first existing database among the usual places below root.
    static QString findDatabase(const QString& root, const QString& fileName);

private:
    QHash<uint16_t, QString> m_vendors;
    QHash<uint32_t, QString> m_devices;
    QHash<uint16_t, QString> m_classes;
    QHash<uint8_t, QString> m_baseClasses;
};

} // namespace platform
