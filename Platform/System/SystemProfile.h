#pragma once

// The system profile: one report per data type, each a dictionary with "_dataType",
// "_detailLevel", "_timeStamp" and "_items", in the layout of the original platform's
// profiler tool, filled from SystemFacts. Keys the application reads: "number_processors",
// "bus_speed" (never known on Linux, so absent), "serial_number" (readable by root only),
// "sppci_model", "spdisplays_vram", "spdisplays_ndrvs" with "_name" and
// "spdisplays_resolution".

#include "SystemFacts.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace platform {

class HardwareIds;

class SystemProfile {
public:
    inline static const QString HardwareDataType = QStringLiteral("SPHardwareDataType");
    inline static const QString SoftwareDataType = QStringLiteral("SPSoftwareDataType");
    inline static const QString DisplaysDataType = QStringLiteral("SPDisplaysDataType");
    inline static const QString SerialATADataType = QStringLiteral("SPSerialATADataType");
    inline static const QString PCIDataType = QStringLiteral("SPPCIDataType");
    inline static const QString FireWireDataType = QStringLiteral("SPFireWireDataType");
    inline static const QString USBDataType = QStringLiteral("SPUSBDataType");

    // The seven data types in the order the feedback and update reports ask for them.
    static QStringList standardDataTypes();

    // The id databases (pci.ids, usb.ids) are read below the facts' root.
    explicit SystemProfile(const SystemFacts& facts, QDateTime timeStamp = QDateTime::currentDateTimeUtc());
    ~SystemProfile();

    // One report per known data type, in the order given; unknown types are skipped.
    QVariantList reports(const QStringList& dataTypes) const;
    QVariantMap report(const QString& dataType) const;

    // The reports as indented text, the form of the tool's output without "-xml".
    static QString text(const QVariantList& reports);

    // "16 GB", "1.5 GB", "512 MB": sizes as the profiler writes them (powers of 1024).
    static QString sizeText(qint64 bytes);

private:
    QVariantList hardwareItems() const;
    QVariantList softwareItems() const;
    QVariantList displayItems() const;
    QVariantList serialATAItems() const;
    QVariantList pciItems() const;
    QVariantList fireWireItems() const;
    QVariantList usbItems() const;

    const SystemFacts& m_facts;
    QDateTime m_timeStamp;
    std::unique_ptr<HardwareIds> m_pciIds;
    std::unique_ptr<HardwareIds> m_usbIds;
};

} // namespace platform
