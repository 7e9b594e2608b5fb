#pragma once

// Facts about the running system, read from the files the kernel and the distribution
// provide: os-release, /proc, /sys (DMI, PCI, USB, DRM, block devices, FireWire). Every
// file is read below a root folder, so tests point the reader at a fixture tree. Missing
// or unreadable files give empty values: much of /sys is absent in containers and some of
// DMI is readable by root only.

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

namespace platform {

class SystemFacts {
public:
    struct Cpu {
        QString model;
        int logicalCount = 0;
        int coreCount = 0; // distinct (package, core) pairs; the logical count when unknown
        int packageCount = 0;
        double maxMHz = 0; // 0 when unknown
        QString cacheSize; // as /proc/cpuinfo states it ("8192 KB")
    };
    struct PciDevice {
        QString slot; // "0000:00:02.0"
        uint16_t vendorId = 0;
        uint16_t deviceId = 0;
        uint32_t classCode = 0; // 24 bits: base class, subclass, programming interface
        uint16_t subsystemVendorId = 0;
        uint16_t subsystemDeviceId = 0;
        uint8_t revision = 0;
        QString driver;
    };
    struct Display {
        QString connector;  // "HDMI-A-1"
        QString name;       // monitor name from the EDID, else the connector
        QString resolution; // "1920 x 1080", empty when unknown
    };
    struct GraphicsCard {
        QString name;            // "card0"
        PciDevice pci;           // vendorId 0 when the card is not on PCI
        qint64 vramBytes = 0;    // 0 when the driver does not say
        QList<Display> displays; // connected outputs only
    };
    struct UsbDevice {
        QString path; // sysfs name, "1-1.2"
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        QString manufacturer;
        QString product;
        QString serial;
        QString version;   // bcdDevice as "1.00"
        QString speedMbps; // "480"
        int bus = 0;
        int address = 0;
    };
    struct BlockDevice {
        QString name; // "sda"
        QString model;
        QString vendor;
        qint64 sizeBytes = 0;
        bool removable = false;
        bool rotational = false;
        bool ata = false; // attached through libata (SATA/PATA)
    };
    struct FireWireDevice {
        QString name;
        QString vendor;
        QString model;
        QString guid;
    };

    explicit SystemFacts(QString root = QStringLiteral("/"));

    const QString& root() const { return m_root; }

    // os-release keys (NAME, VERSION_ID, PRETTY_NAME, ...), unquoted.
    QMap<QString, QString> osRelease() const;
    QString kernelRelease() const; // "6.1.0-18-amd64"
    QString kernelVersion() const; // "#1 SMP PREEMPT_DYNAMIC Debian ..."
    QString hostName() const;
    qint64 uptimeSeconds() const; // -1 when unknown
    Cpu cpu() const;
    qint64 memoryBytes() const; // 0 when unknown
    // A DMI field ("sys_vendor", "product_name", "product_serial", "bios_version" ...),
    // trimmed; empty when absent, unreadable or a placeholder text of the firmware.
    QString dmi(const QString& field) const;
    QList<PciDevice> pciDevices() const;
    QList<GraphicsCard> graphicsCards() const;
    QList<UsbDevice> usbDevices() const;
    QList<BlockDevice> blockDevices() const;
    QList<FireWireDevice> fireWireDevices() const;

    // The monitor name in an EDID block (descriptor 0xFC), empty when none.
    static QString edidMonitorName(const QByteArray& edid);

private:
    QString path(const QString& relative) const;
    QString readText(const QString& relative) const;

    QString m_root;
};

} // namespace platform
