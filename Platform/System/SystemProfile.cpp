/*
 * Turns SystemFacts into report maps keyed by data type and renders them as indented text. The
 * constructor locates and loads the PCI and USB id databases once, below the facts' root. The
 * per-type item builders use these databases to replace numeric ids with names. report() sends one
 * data type to its builder and wraps the items in metadata keys that start with an underscore;
 * reports() collects several and drops unknown types. text() is static and accepts any list of
 * that shape, looking up each key in a label table and falling back to the key itself.
 */
#include "SystemProfile.h"

#include "HardwareIds.h"

#include <QLocale>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

// Lower-case hex padded to at least four digits: 0x3 gives "0x0003". Wider values are not cut.
QString hex4(uint32_t v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }

// The full name is the first comma-separated field of the passwd gecos entry. For example, gecos
// "Test User,,," with login tester gives "Test User (tester)". With no passwd entry the result is
// empty and the field is left out.
QString userDescription() {
    const passwd* pw = getpwuid(getuid());
    if (!pw)
        return QString();
    const QString login = QString::fromLocal8Bit(pw->pw_name);
    const QString full = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "").section(QLatin1Char(','), 0, 0);
    return full.isEmpty() ? login : QStringLiteral("%1 (%2)").arg(full, login);
}

// Keeps empty values out of the map so that text() prints no blank fields.
void insertIfNotEmpty(QVariantMap& map, const QString& key, const QString& value) {
    if (!value.isEmpty())
        map.insert(key, value);
}

// When the database has no entry, the name falls back to unpadded hex ids, e.g. "pci8086,3e92".
QString pciDeviceName(const HardwareIds& ids, const SystemFacts::PciDevice& d) {
    const QString device = ids.deviceName(d.vendorId, d.deviceId);
    if (!device.isEmpty())
        return device;
    return QStringLiteral("pci%1,%2").arg(d.vendorId, 0, 16).arg(d.deviceId, 0, 16);
}

} // namespace

// When this list is passed to reports(), its order becomes the order of the reports and of the
// printed sections.
QStringList SystemProfile::standardDataTypes() {
    return {HardwareDataType, SoftwareDataType, DisplaysDataType, SerialATADataType,
            PCIDataType,      FireWireDataType, USBDataType};
}

// Either database path may be empty when no file is found, which gives an empty HardwareIds. Its
// lookups then return empty names, and the builders fall back to numbers.
SystemProfile::SystemProfile(const SystemFacts& facts, QDateTime timeStamp)
    : m_facts(facts), m_timeStamp(std::move(timeStamp)),
      m_pciIds(std::make_unique<HardwareIds>(HardwareIds::findDatabase(facts.root(), QStringLiteral("pci.ids")))),
      m_usbIds(std::make_unique<HardwareIds>(HardwareIds::findDatabase(facts.root(), QStringLiteral("usb.ids")))) {}

SystemProfile::~SystemProfile() = default;

// Divides by 1024 up to PB, printing whole values without decimals and other values with two. 1536
// gives "1.50 KB", 1073741824 gives "1 GB", and 1000 gives "1000 bytes".
QString SystemProfile::sizeText(qint64 bytes) {
    static const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    const bool whole = value == static_cast<double>(static_cast<qint64>(value));
    return QStringLiteral("%1 %2").arg(whole ? QString::number(static_cast<qint64>(value))
                                             : QString::number(value, 'f', 2),
                                       QLatin1String(units[unit]));
}

// An unknown data type gives an empty map from report() and is skipped. A known type with no items
// still gives a report.
QVariantList SystemProfile::reports(const QStringList& dataTypes) const {
    QVariantList list;
    for (const QString& type : dataTypes) {
        const QVariantMap r = report(type);
        if (!r.isEmpty())
            list << r;
    }
    return list;
}

QVariantMap SystemProfile::report(const QString& dataType) const {
    QVariantList items;
    if (dataType == HardwareDataType)
        items = hardwareItems();
    else if (dataType == SoftwareDataType)
        items = softwareItems();
    else if (dataType == DisplaysDataType)
        items = displayItems();
    else if (dataType == SerialATADataType)
        items = serialATAItems();
    else if (dataType == PCIDataType)
        items = pciItems();
    else if (dataType == FireWireDataType)
        items = fireWireItems();
    else if (dataType == USBDataType)
        items = usbItems();
    else
        return {};
    // Keys that start with an underscore are metadata, and appendItem does not print them as
    // fields.
    return {{QStringLiteral("_dataType"), dataType},
            {QStringLiteral("_detailLevel"), 0},
            {QStringLiteral("_timeStamp"), m_timeStamp},
            {QStringLiteral("_items"), items}};
}

// Every builder asks m_facts again on each call, so each report reflects the files at the time it
// is built.
QVariantList SystemProfile::hardwareItems() const {
    QVariantMap item;
    item.insert(QStringLiteral("_name"), QStringLiteral("hardware_overview"));
    const QString vendor = m_facts.dmi(QStringLiteral("sys_vendor"));
    const QString product = m_facts.dmi(QStringLiteral("product_name"));
    // machine_name always gets a value: the DMI product name, or else a generic text.
    insertIfNotEmpty(item, QStringLiteral("machine_name"),
                     product.isEmpty() ? QStringLiteral("Linux computer") : product);
    // Joining and then trimming copes with a missing vendor or product. If both are missing the
    // result is empty and the field is left out.
    insertIfNotEmpty(item, QStringLiteral("machine_model"),
                     QStringList{vendor, product}.join(QLatin1Char(' ')).trimmed());
    const SystemFacts::Cpu cpu = m_facts.cpu();
    insertIfNotEmpty(item, QStringLiteral("cpu_type"), cpu.model);
    if (cpu.maxMHz > 0) {
        // Speeds of 1000 MHz and above are shown in GHz with two decimals, so 3600 gives "3.60
        // GHz". Lower speeds are shown as rounded MHz.
        item.insert(QStringLiteral("current_processor_speed"),
                    cpu.maxMHz >= 1000 ? QStringLiteral("%1 GHz").arg(cpu.maxMHz / 1000.0, 0, 'f', 2)
                                       : QStringLiteral("%1 MHz").arg(qRound(cpu.maxMHz)));
    }
    if (cpu.coreCount > 0)
        item.insert(QStringLiteral("number_processors"), cpu.coreCount);
    if (cpu.packageCount > 0)
        item.insert(QStringLiteral("packages"), cpu.packageCount);
    insertIfNotEmpty(item, QStringLiteral("l3_cache"), cpu.cacheSize);
    if (const qint64 memory = m_facts.memoryBytes(); memory > 0) {
        // Rounded to whole GB as the original reports installed memory.
        const qint64 gib = (memory + (1LL << 29)) >> 30;
        item.insert(QStringLiteral("physical_memory"), gib > 0 ? QStringLiteral("%1 GB").arg(gib) : sizeText(memory));
    }
    insertIfNotEmpty(item, QStringLiteral("boot_rom_version"), m_facts.dmi(QStringLiteral("bios_version")));
    insertIfNotEmpty(item, QStringLiteral("serial_number"), m_facts.dmi(QStringLiteral("product_serial")));
    // The UUID is upper-cased; an empty DMI value stays empty and is skipped.
    insertIfNotEmpty(item, QStringLiteral("platform_UUID"), m_facts.dmi(QStringLiteral("product_uuid")).toUpper());
    return {item};
}

QVariantList SystemProfile::softwareItems() const {
    QVariantMap item;
    item.insert(QStringLiteral("_name"), QStringLiteral("os_overview"));
    const auto os = m_facts.osRelease();
    // Without PRETTY_NAME, NAME and VERSION_ID are joined. Trimming removes the lone space when
    // both are missing.
    QString osVersion = os.value(QStringLiteral("PRETTY_NAME"));
    if (osVersion.isEmpty())
        osVersion =
            (os.value(QStringLiteral("NAME")) + QLatin1Char(' ') + os.value(QStringLiteral("VERSION_ID"))).trimmed();
    insertIfNotEmpty(item, QStringLiteral("os_version"), osVersion);
    const QString kernel = m_facts.kernelRelease();
    if (!kernel.isEmpty())
        item.insert(QStringLiteral("kernel_version"), QStringLiteral("Linux ") + kernel);
    insertIfNotEmpty(item, QStringLiteral("local_host_name"), m_facts.hostName());
    insertIfNotEmpty(item, QStringLiteral("user_name"), userDescription());
    if (const qint64 up = m_facts.uptimeSeconds(); up >= 0) {
        // Uptime is shown as days:hours:minutes:seconds, with the last three padded to two digits:
        // 93784 s gives "up 1:02:03:04".
        item.insert(QStringLiteral("uptime"), QStringLiteral("up %1:%2:%3:%4")
                                                  .arg(up / 86400)
                                                  .arg((up / 3600) % 24, 2, 10, QLatin1Char('0'))
                                                  .arg((up / 60) % 60, 2, 10, QLatin1Char('0'))
                                                  .arg(up % 60, 2, 10, QLatin1Char('0')));
    }
    return {item};
}

QVariantList SystemProfile::displayItems() const {
    const HardwareIds& ids = *m_pciIds;
    QVariantList items;
    for (const SystemFacts::GraphicsCard& card : m_facts.graphicsCards()) {
        QVariantMap item;
        // A card without a PCI vendor uses its DRM name, such as card0, as its model and gets no
        // id or bus fields.
        const QString model = card.pci.vendorId ? pciDeviceName(ids, card.pci) : card.name;
        item.insert(QStringLiteral("_name"), model);
        item.insert(QStringLiteral("sppci_model"), model);
        insertIfNotEmpty(item, QStringLiteral("spdisplays_vendor"), ids.vendorName(card.pci.vendorId));
        if (card.pci.vendorId) {
            item.insert(QStringLiteral("spdisplays_vendor-id"), hex4(card.pci.vendorId));
            item.insert(QStringLiteral("spdisplays_device-id"), hex4(card.pci.deviceId));
            item.insert(QStringLiteral("sppci_bus"), QStringLiteral("spdisplays_pci_device"));
        }
        if (card.vramBytes > 0)
            item.insert(QStringLiteral("spdisplays_vram"), sizeText(card.vramBytes));
        if (!card.displays.isEmpty()) {
            QVariantList displays;
            for (const SystemFacts::Display& d : card.displays) {
                QVariantMap display{{QStringLiteral("_name"), d.name},
                                    {QStringLiteral("spdisplays_connection_type"), d.connector}};
                insertIfNotEmpty(display, QStringLiteral("spdisplays_resolution"), d.resolution);
                displays << display;
            }
            // Displays are stored as a list of maps, which appendItem prints as a nested section.
            item.insert(QStringLiteral("spdisplays_ndrvs"), displays);
        }
        items << item;
    }
    return items;
}

QVariantList SystemProfile::serialATAItems() const {
    QVariantList items;
    for (const SystemFacts::BlockDevice& d : m_facts.blockDevices()) {
        // Only block devices flagged ata appear in this report.
        if (!d.ata)
            continue;
        QVariantMap item{
            {QStringLiteral("_name"), d.model.isEmpty() ? d.name : d.model},
            {QStringLiteral("bsd_name"), d.name},
            {QStringLiteral("size"), sizeText(d.sizeBytes)},
            {QStringLiteral("spsata_removable_media"), d.removable ? QStringLiteral("Yes") : QStringLiteral("No")},
            {QStringLiteral("spsata_medium_type"),
             d.rotational ? QStringLiteral("Rotational") : QStringLiteral("Solid State")}};
        insertIfNotEmpty(item, QStringLiteral("device_model"), d.model);
        insertIfNotEmpty(item, QStringLiteral("device_vendor"), d.vendor);
        items << item;
    }
    return items;
}

QVariantList SystemProfile::pciItems() const {
    const HardwareIds& ids = *m_pciIds;
    QVariantList items;
    for (const SystemFacts::PciDevice& d : m_facts.pciDevices()) {
        // The revision is padded like the ids, so revision 0x1 shows as "0x0001".
        QVariantMap item{
            {QStringLiteral("_name"), pciDeviceName(ids, d)},
            {QStringLiteral("sppci_slot_name"), d.slot},
            {QStringLiteral("sppci_vendor-id"), hex4(d.vendorId)},
            {QStringLiteral("sppci_device-id"), hex4(d.deviceId)},
            {QStringLiteral("sppci_subsystem-vendor-id"), hex4(d.subsystemVendorId)},
            {QStringLiteral("sppci_subsystem-id"), hex4(d.subsystemDeviceId)},
            {QStringLiteral("sppci_revision-id"), QStringLiteral("0x%1").arg(d.revision, 4, 16, QLatin1Char('0'))}};
        insertIfNotEmpty(item, QStringLiteral("sppci_vendor"), ids.vendorName(d.vendorId));
        // Passes bits 16-23 as the base class and bits 8-15 as the subclass; the cast cuts each to
        // 8 bits. Class 0x030000 gives 0x03 and 0x00.
        insertIfNotEmpty(
            item, QStringLiteral("sppci_device_type"),
            ids.className(static_cast<uint8_t>(d.classCode >> 16), static_cast<uint8_t>(d.classCode >> 8)));
        insertIfNotEmpty(item, QStringLiteral("sppci_driver"), d.driver);
        items << item;
    }
    return items;
}

QVariantList SystemProfile::fireWireItems() const {
    QVariantList items;
    for (const SystemFacts::FireWireDevice& d : m_facts.fireWireDevices()) {
        QVariantMap item{{QStringLiteral("_name"), d.model.isEmpty() ? d.name : d.model}};
        insertIfNotEmpty(item, QStringLiteral("device_manufacturer"), d.vendor);
        insertIfNotEmpty(item, QStringLiteral("device_guid"), d.guid);
        items << item;
    }
    return items;
}

QVariantList SystemProfile::usbItems() const {
    const HardwareIds& ids = *m_usbIds;
    QVariantList items;
    for (const SystemFacts::UsbDevice& d : m_facts.usbDevices()) {
        // The name comes first from the device's own product string, then from the USB database,
        // and last from the numeric ids.
        QString name = d.product;
        if (name.isEmpty())
            name = ids.deviceName(d.vendorId, d.productId);
        if (name.isEmpty())
            name = QStringLiteral("USB device %1:%2").arg(hex4(d.vendorId), hex4(d.productId));
        // location_id joins the bus number and the sysfs path: bus 1 and path 1-1.2 give
        // "1-1-1.2".
        QVariantMap item{{QStringLiteral("_name"), name},
                         {QStringLiteral("vendor_id"), hex4(d.vendorId)},
                         {QStringLiteral("product_id"), hex4(d.productId)},
                         {QStringLiteral("bcd_device"), d.version},
                         {QStringLiteral("location_id"), QStringLiteral("%1-%2").arg(d.bus).arg(d.path)}};
        QString manufacturer = d.manufacturer;
        // The manufacturer also falls back to the database's vendor name when the device reports
        // none.
        if (manufacturer.isEmpty())
            manufacturer = ids.vendorName(d.vendorId);
        insertIfNotEmpty(item, QStringLiteral("manufacturer"), manufacturer);
        insertIfNotEmpty(item, QStringLiteral("serial_num"), d.serial);
        if (!d.speedMbps.isEmpty())
            item.insert(QStringLiteral("device_speed"), d.speedMbps + QStringLiteral(" Mb/s"));
        items << item;
    }
    return items;
}

namespace {

// Maps data types and item keys to display labels. Keys missing from the table print as themselves
// through label().
const QMap<QString, QString>& labels() {
    static const QMap<QString, QString> table = {
        {QStringLiteral("SPHardwareDataType"), QStringLiteral("Hardware")},
        {QStringLiteral("SPSoftwareDataType"), QStringLiteral("Software")},
        {QStringLiteral("SPDisplaysDataType"), QStringLiteral("Graphics/Displays")},
        {QStringLiteral("SPSerialATADataType"), QStringLiteral("Serial-ATA")},
        {QStringLiteral("SPPCIDataType"), QStringLiteral("PCI")},
        {QStringLiteral("SPFireWireDataType"), QStringLiteral("FireWire")},
        {QStringLiteral("SPUSBDataType"), QStringLiteral("USB")},
        {QStringLiteral("hardware_overview"), QStringLiteral("Hardware Overview")},
        {QStringLiteral("os_overview"), QStringLiteral("System Software Overview")},
        {QStringLiteral("machine_name"), QStringLiteral("Model Name")},
        {QStringLiteral("machine_model"), QStringLiteral("Model Identifier")},
        {QStringLiteral("cpu_type"), QStringLiteral("Processor Name")},
        {QStringLiteral("current_processor_speed"), QStringLiteral("Processor Speed")},
        {QStringLiteral("number_processors"), QStringLiteral("Total Number of Cores")},
        {QStringLiteral("packages"), QStringLiteral("Number of Processors")},
        {QStringLiteral("l3_cache"), QStringLiteral("Cache")},
        {QStringLiteral("physical_memory"), QStringLiteral("Memory")},
        {QStringLiteral("boot_rom_version"), QStringLiteral("Boot ROM Version")},
        {QStringLiteral("serial_number"), QStringLiteral("Serial Number (system)")},
        {QStringLiteral("platform_UUID"), QStringLiteral("Hardware UUID")},
        {QStringLiteral("os_version"), QStringLiteral("System Version")},
        {QStringLiteral("kernel_version"), QStringLiteral("Kernel Version")},
        {QStringLiteral("local_host_name"), QStringLiteral("Computer Name")},
        {QStringLiteral("user_name"), QStringLiteral("User Name")},
        {QStringLiteral("uptime"), QStringLiteral("Time since boot")},
        {QStringLiteral("sppci_model"), QStringLiteral("Chipset Model")},
        {QStringLiteral("spdisplays_vendor"), QStringLiteral("Vendor")},
        {QStringLiteral("spdisplays_vendor-id"), QStringLiteral("Vendor ID")},
        {QStringLiteral("spdisplays_device-id"), QStringLiteral("Device ID")},
        {QStringLiteral("sppci_bus"), QStringLiteral("Bus")},
        {QStringLiteral("spdisplays_vram"), QStringLiteral("VRAM (Total)")},
        {QStringLiteral("spdisplays_ndrvs"), QStringLiteral("Displays")},
        {QStringLiteral("spdisplays_resolution"), QStringLiteral("Resolution")},
        {QStringLiteral("spdisplays_connection_type"), QStringLiteral("Connection Type")},
        {QStringLiteral("bsd_name"), QStringLiteral("BSD Name")},
        {QStringLiteral("size"), QStringLiteral("Capacity")},
        {QStringLiteral("device_model"), QStringLiteral("Model")},
        {QStringLiteral("device_vendor"), QStringLiteral("Vendor")},
        {QStringLiteral("spsata_removable_media"), QStringLiteral("Removable Media")},
        {QStringLiteral("spsata_medium_type"), QStringLiteral("Medium Type")},
        {QStringLiteral("sppci_slot_name"), QStringLiteral("Slot")},
        {QStringLiteral("sppci_vendor"), QStringLiteral("Vendor")},
        {QStringLiteral("sppci_vendor-id"), QStringLiteral("Vendor ID")},
        {QStringLiteral("sppci_device-id"), QStringLiteral("Device ID")},
        {QStringLiteral("sppci_subsystem-vendor-id"), QStringLiteral("Subsystem Vendor ID")},
        {QStringLiteral("sppci_subsystem-id"), QStringLiteral("Subsystem ID")},
        {QStringLiteral("sppci_revision-id"), QStringLiteral("Revision ID")},
        {QStringLiteral("sppci_device_type"), QStringLiteral("Type")},
        {QStringLiteral("sppci_driver"), QStringLiteral("Driver")},
        {QStringLiteral("device_manufacturer"), QStringLiteral("Manufacturer")},
        {QStringLiteral("device_guid"), QStringLiteral("GUID")},
        {QStringLiteral("vendor_id"), QStringLiteral("Vendor ID")},
        {QStringLiteral("product_id"), QStringLiteral("Product ID")},
        {QStringLiteral("bcd_device"), QStringLiteral("Version")},
        {QStringLiteral("location_id"), QStringLiteral("Location ID")},
        {QStringLiteral("manufacturer"), QStringLiteral("Manufacturer")},
        {QStringLiteral("serial_num"), QStringLiteral("Serial Number")},
        {QStringLiteral("device_speed"), QStringLiteral("Speed")},
    };
    return table;
}

QString label(const QString& key) { return labels().value(key, key); }

// Prints the item's name as a header, then each key not starting with '_' as "Label: value", two
// spaces deeper. QVariantMap iterates in sorted key order, so fields print alphabetically by key,
// not in insertion order.
void appendItem(QString& out, const QVariantMap& item, int indent) {
    const QString pad(indent, QLatin1Char(' '));
    out += pad + label(item.value(QStringLiteral("_name")).toString()) + QStringLiteral(":\n\n");
    QList<QVariantMap> children;
    for (auto it = item.cbegin(); it != item.cend(); ++it) {
        if (it.key().startsWith(QLatin1Char('_')))
            continue;
        // A list value starts a nested section: its label line, then each child map rendered
        // recursively four spaces deeper than this item.
        if (it.value().typeId() == QMetaType::QVariantList) {
            out += pad + QStringLiteral("  ") + label(it.key()) + QStringLiteral(":\n");
            for (const QVariant& child : it.value().toList())
                children << child.toMap();
            for (const QVariantMap& child : std::as_const(children))
                appendItem(out, child, indent + 4);
            // children is reused for every list-valued key, so it is emptied after each one.
            children.clear();
            continue;
        }
        // Other values are printed through QVariant::toString(), so integers print as decimal
        // numbers.
        out += pad + QStringLiteral("  ") + label(it.key()) + QStringLiteral(": ") + it.value().toString()
               + QLatin1Char('\n');
    }
    // A blank line closes each item.
    out += QLatin1Char('\n');
}

} // namespace

// Static, so it can print any list of report maps, such as the output of reports().
QString SystemProfile::text(const QVariantList& reports) {
    QString out;
    for (const QVariant& r : reports) {
        const QVariantMap report = r.toMap();
        // Each report starts with its data-type label at column 0, and its items start at indent
        // 4.
        out += label(report.value(QStringLiteral("_dataType")).toString()) + QStringLiteral(":\n\n");
        for (const QVariant& item : report.value(QStringLiteral("_items")).toList()) {
            appendItem(out, item.toMap(), 4);
        }
    }
    return out;
}

} // namespace platform
