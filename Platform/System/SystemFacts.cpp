/*
 * Reads facts about the system from text files below a root prefix and returns them as plain
 * structs or strings, keeping no state beyond the root. Every read goes through path() and
 * readText(). A missing file, an unreadable file or an absent folder yields an empty string, which
 * the parsers turn into zeros, empty lists or skipped entries rather than errors. Device listings
 * walk sysfs folders in case-insensitive name order and read one small attribute file per field.
 * graphicsCards() calls pciDevices() first and matches each DRM card to a PCI slot by resolving
 * its device link.
 */
#include "SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// sysfs files are small; a cap keeps a hostile fixture or a odd device file from making us
// read without end.
constexpr qint64 kMaxFileSize = 1 << 20;

// Accepts an optional 0x prefix and surrounding whitespace. Text that is not hexadecimal,
// including empty text, gives 0, which callers treat as absent; for example, a zero vendor drops a
// PCI device.
uint32_t hexValue(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const uint32_t v = t.toUInt(&ok, 16);
    return ok ? v : 0;
}

// Strips one pair of matching outer quotes, then removes each backslash and keeps the character
// after it; a lone trailing backslash stays. Example: the quoted value "Debian \"12\"" becomes
// Debian "12".
QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            out += value[++i];
        } else {
            out += value[i];
        }
    }
    return out;
}

// Lists files, folders and system entries (sysfs links) except . and ..; a missing folder gives an
// empty list. Sorting ignores case, so the listing order is stable across runs.
QStringList sortedEntries(const QString& folder, const QStringList& filters = {}) {
    QDir dir(folder);
    QStringList names = dir.entryList(filters, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace

// Trailing slashes are dropped so that path() never doubles them. "/" becomes empty because path()
// always inserts its own slash: root "/" gives "/proc/uptime", and root "/tmp/fx/" gives
// "/tmp/fx/proc/uptime".
SystemFacts::SystemFacts(QString root) : m_root(std::move(root)) {
    while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
    if (m_root == QLatin1String("/"))
        m_root.clear();
}

QString SystemFacts::path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

QString SystemFacts::readText(const QString& relative) const {
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // Reads at most kMaxFileSize bytes and trims the result, which removes the trailing newline
    // that sysfs files carry.
    return QString::fromUtf8(file.read(kMaxFileSize)).trimmed();
}

QMap<QString, QString> SystemFacts::osRelease() const {
    // usr/lib/os-release is used only when etc/os-release is missing or empty.
    QString text = readText(QStringLiteral("etc/os-release"));
    if (text.isEmpty())
        text = readText(QStringLiteral("usr/lib/os-release"));
    QMap<QString, QString> values;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // eq <= 0 also skips lines that start with '=' and so have no key. A later duplicate of a
        // key replaces the earlier value.
        if (eq <= 0)
            continue;
        values.insert(trimmed.left(eq), unquote(trimmed.mid(eq + 1)));
    }
    return values;
}

QString SystemFacts::kernelRelease() const { return readText(QStringLiteral("proc/sys/kernel/osrelease")); }

QString SystemFacts::kernelVersion() const { return readText(QStringLiteral("proc/sys/kernel/version")); }

QString SystemFacts::hostName() const { return readText(QStringLiteral("proc/sys/kernel/hostname")); }

qint64 SystemFacts::uptimeSeconds() const {
    const QString text = readText(QStringLiteral("proc/uptime"));
    bool ok = false;
    // The first space-separated field is the uptime in seconds with a fraction, truncated toward
    // zero: "12345.67 54321.00" gives 12345. An empty or unreadable file fails the conversion and
    // gives -1.
    const double seconds = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? static_cast<qint64>(seconds) : -1;
}

SystemFacts::Cpu SystemFacts::cpu() const {
    Cpu cpu;
    // cores holds "package:core" pairs, so equal core ids on different packages count separately.
    // Two packages, each with cores 0 and 1, give four cores.
    QSet<QString> cores;
    QSet<QString> packages;
    QString physicalId;
    double mhz = 0;
    for (const QString& line : readText(QStringLiteral("proc/cpuinfo")).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("processor")) {
            ++cpu.logicalCount;
            // The package resets to "0" at each processor block, so a block without a physical id
            // line still gives a key for its core id.
            physicalId = QStringLiteral("0");
        } else if (key == QLatin1String("model name") && cpu.model.isEmpty()) {
            // Only the first model name and the first cache size are kept. The highest cpu MHz
            // over all processors is kept as a fallback for maxMHz.
            cpu.model = value.simplified();
        } else if (key == QLatin1String("physical id")) {
            physicalId = value;
            packages.insert(value);
        } else if (key == QLatin1String("core id")) {
            cores.insert(physicalId + QLatin1Char(':') + value);
        } else if (key == QLatin1String("cpu MHz")) {
            mhz = std::max(mhz, value.toDouble());
        } else if (key == QLatin1String("cache size") && cpu.cacheSize.isEmpty()) {
            cpu.cacheSize = value;
        }
    }
    // Without core id lines, every logical processor counts as a core. Without physical id lines,
    // one package is assumed when any processor was seen, otherwise zero.
    cpu.coreCount = cores.isEmpty() ? cpu.logicalCount : static_cast<int>(cores.size());
    cpu.packageCount = packages.isEmpty() ? (cpu.logicalCount > 0 ? 1 : 0) : static_cast<int>(packages.size());
    const QString maxKHz = readText(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    // cpufreq states kHz, so 3600000 becomes 3600 MHz. When the file is missing, the cpuinfo MHz
    // is used instead, and it is 0 when that was absent too.
    cpu.maxMHz = maxKHz.isEmpty() ? mhz : maxKHz.toDouble() / 1000.0;
    return cpu;
}

qint64 SystemFacts::memoryBytes() const {
    for (const QString& line : readText(QStringLiteral("proc/meminfo")).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("MemTotal:"))) {
            // After the 9-character "MemTotal:" prefix, "   16303244 kB" becomes ["16303244",
            // "kB"], which gives 16303244 * 1024 bytes. Without a kB unit the number is taken as
            // bytes.
            const QStringList parts = line.mid(9).simplified().split(QLatin1Char(' '));
            const qint64 value = parts.value(0).toLongLong();
            return parts.value(1).compare(QLatin1String("kB"), Qt::CaseInsensitive) == 0 ? value * 1024 : value;
        }
    }
    // No MemTotal line, including the case of an unreadable file, gives 0.
    return 0;
}

QString SystemFacts::dmi(const QString& field) const {
    // Names containing a slash or starting with a dot are refused, so the field cannot name a file
    // outside the dmi/id folder.
    if (field.contains(QLatin1Char('/')) || field.startsWith(QLatin1Char('.')))
        return QString();
    const QString value = readText(QStringLiteral("sys/class/dmi/id/") + field);
    // Firmware fills unset fields with placeholders.
    static const QStringList placeholders = {
        QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("To be filled by O.E.M."),
        QStringLiteral("Default string"),         QStringLiteral("System Product Name"),
        QStringLiteral("Not Specified"),          QStringLiteral("None")};
    // Matching is exact and case-sensitive, against the trimmed text that readText returns.
    return placeholders.contains(value) ? QString() : value;
}

QList<SystemFacts::PciDevice> SystemFacts::pciDevices() const {
    QList<PciDevice> devices;
    const QString folder = path(QStringLiteral("sys/bus/pci/devices"));
    // Each entry is a slot name such as 0000:00:02.0, which is kept as the device's slot.
    for (const QString& slot : sortedEntries(folder)) {
        const QString base = QStringLiteral("sys/bus/pci/devices/") + slot + QLatin1Char('/');
        PciDevice d;
        d.slot = slot;
        d.vendorId = static_cast<uint16_t>(hexValue(readText(base + QStringLiteral("vendor"))));
        d.deviceId = static_cast<uint16_t>(hexValue(readText(base + QStringLiteral("device"))));
        // Only the low 24 bits are kept, holding base class, subclass and programming interface,
        // e.g. 0x030000.
        d.classCode = hexValue(readText(base + QStringLiteral("class"))) & 0xFFFFFF;
        d.subsystemVendorId = static_cast<uint16_t>(hexValue(readText(base + QStringLiteral("subsystem_vendor"))));
        d.subsystemDeviceId = static_cast<uint16_t>(hexValue(readText(base + QStringLiteral("subsystem_device"))));
        d.revision = static_cast<uint8_t>(hexValue(readText(base + QStringLiteral("revision"))));
        // The driver name is the last path component of the driver link's target. With no link,
        // the driver stays empty.
        const QFileInfo driver(path(base + QStringLiteral("driver")));
        if (driver.isSymLink())
            d.driver = QFileInfo(driver.symLinkTarget()).fileName();
        // An entry whose vendor file is missing or unparsable gives vendor 0 and is left out.
        if (d.vendorId != 0)
            devices << d;
    }
    return devices;
}

QString SystemFacts::edidMonitorName(const QByteArray& edid) {
    if (edid.size() < 128)
        return QString();
    // Four 18-byte descriptors at 54; a display descriptor starts with three zero bytes and
    // its type in the fourth, 0xFC for the monitor name.
    for (int offset = 54; offset + 18 <= 126; offset += 18) {
        // The loop visits offsets 54, 72, 90 and 108. The size check above ensures that all four
        // 18-byte descriptors lie within the first 128 bytes.
        const auto* d = reinterpret_cast<const uint8_t*>(edid.constData() + offset);
        if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0xFC) {
            // The name is the 13 bytes after the 5-byte descriptor header. It ends at the first
            // newline, and trailing padding is trimmed.
            QByteArray name(reinterpret_cast<const char*>(d + 5), 13);
            const qsizetype lf = name.indexOf('\n');
            if (lf >= 0)
                name.truncate(lf);
            return QString::fromLatin1(name).trimmed();
        }
    }
    return QString();
}

QList<SystemFacts::GraphicsCard> SystemFacts::graphicsCards() const {
    QList<GraphicsCard> cards;
    const QString drm = QStringLiteral("sys/class/drm/");
    const QStringList entries = sortedEntries(path(drm));
    const QList<PciDevice> pci = pciDevices();
    for (const QString& entry : entries) {
        // Only cardN entries are cards here. Connector entries such as card0-HDMI-A-1 contain a
        // dash and are visited below as outputs of their card.
        if (!entry.startsWith(QLatin1String("card")) || entry.contains(QLatin1Char('-')))
            continue;
        GraphicsCard card;
        card.name = entry;
        const QString device = drm + entry + QStringLiteral("/device/");
        const QFileInfo link(path(drm + entry + QStringLiteral("/device")));
        // The device link resolves to the device's folder, whose name is compared with the slots
        // that pciDevices() returned.
        const QString slot = QFileInfo(link.canonicalFilePath()).fileName();
        for (const PciDevice& p : pci) {
            if (p.slot == slot)
                card.pci = p;
        }
        // When no PCI device matched, the ids are read directly from the card's device folder.
        // They stay 0 if those files are missing.
        if (card.pci.vendorId == 0) {
            card.pci.vendorId = static_cast<uint16_t>(hexValue(readText(device + QStringLiteral("vendor"))));
            card.pci.deviceId = static_cast<uint16_t>(hexValue(readText(device + QStringLiteral("device"))));
            card.pci.classCode = hexValue(readText(device + QStringLiteral("class"))) & 0xFFFFFF;
        }
        // A missing file gives empty text, which toLongLong turns into 0.
        card.vramBytes = readText(device + QStringLiteral("mem_info_vram_total")).toLongLong();
        for (const QString& connector : entries) {
            // Connectors are found by the "cardN-" prefix in the same sorted list. The dash keeps
            // card1 from claiming the outputs of card10.
            if (!connector.startsWith(entry + QLatin1Char('-')))
                continue;
            const QString base = drm + connector + QLatin1Char('/');
            if (readText(base + QStringLiteral("status")) != QLatin1String("connected"))
                continue;
            Display display;
            // Removes the "cardN-" prefix, so card0-HDMI-A-1 gives HDMI-A-1.
            display.connector = connector.mid(entry.size() + 1);
            QFile edid(path(base + QStringLiteral("edid")));
            if (edid.open(QIODevice::ReadOnly))
                display.name = edidMonitorName(edid.read(kMaxFileSize));
            if (display.name.isEmpty())
                display.name = display.connector;
            // The first line of modes is used. "1920x1080" becomes "1920 x 1080", and "1920x1080i"
            // drops the i. With no 'x' at a positive index the resolution stays empty.
            const QString mode = readText(base + QStringLiteral("modes")).section(QLatin1Char('\n'), 0, 0);
            const qsizetype x = mode.indexOf(QLatin1Char('x'));
            if (x > 0) {
                display.resolution =
                    mode.left(x) + QStringLiteral(" x ") + mode.mid(x + 1).section(QLatin1Char('i'), 0, 0);
            }
            card.displays << display;
        }
        cards << card;
    }
    if (cards.isEmpty()) {
        // No DRM (a container, a headless server): list the display controllers on PCI.
        for (const PciDevice& p : pci) {
            // The base class is the top byte of the 24-bit class code.
            if ((p.classCode >> 16) == 0x03) {
                GraphicsCard card;
                card.name = p.slot;
                card.pci = p;
                cards << card;
            }
        }
    }
    return cards;
}

QList<SystemFacts::UsbDevice> SystemFacts::usbDevices() const {
    QList<UsbDevice> devices;
    const QString folder = QStringLiteral("sys/bus/usb/devices/");
    for (const QString& name : sortedEntries(path(folder))) {
        const QString base = folder + name + QLatin1Char('/');
        const QString vendor = readText(base + QStringLiteral("idVendor"));
        if (vendor.isEmpty())
            continue; // interfaces, not devices
        UsbDevice d;
        d.path = name;
        d.vendorId = static_cast<uint16_t>(hexValue(vendor));
        d.productId = static_cast<uint16_t>(hexValue(readText(base + QStringLiteral("idProduct"))));
        d.manufacturer = readText(base + QStringLiteral("manufacturer"));
        d.product = readText(base + QStringLiteral("product"));
        d.serial = readText(base + QStringLiteral("serial"));
        const uint32_t bcd = hexValue(readText(base + QStringLiteral("bcdDevice")));
        // bcdDevice holds the major number in the high byte and the minor in the low byte, each
        // printed in hex: 0x0210 gives "2.10" and 0x0100 gives "1.00".
        d.version = QStringLiteral("%1.%2").arg(bcd >> 8, 0, 16).arg(bcd & 0xFF, 2, 16, QLatin1Char('0'));
        d.speedMbps = readText(base + QStringLiteral("speed"));
        d.bus = readText(base + QStringLiteral("busnum")).toInt();
        d.address = readText(base + QStringLiteral("devnum")).toInt();
        devices << d;
    }
    return devices;
}

QList<SystemFacts::BlockDevice> SystemFacts::blockDevices() const {
    QList<BlockDevice> devices;
    const QString folder = QStringLiteral("sys/block/");
    for (const QString& name : sortedEntries(path(folder))) {
        // Virtual devices have no "device" link.
        const QString base = folder + name + QLatin1Char('/');
        if (!QFileInfo::exists(path(base + QStringLiteral("device"))))
            continue;
        BlockDevice d;
        d.name = name;
        d.model = readText(base + QStringLiteral("device/model"));
        d.vendor = readText(base + QStringLiteral("device/vendor"));
        // The size file counts 512-byte sectors, so 1953525168 sectors give 1000204886016 bytes.
        // An empty file gives 0.
        d.sizeBytes = readText(base + QStringLiteral("size")).toLongLong() * 512;
        d.removable = readText(base + QStringLiteral("removable")) == QLatin1String("1");
        d.rotational = readText(base + QStringLiteral("queue/rotational")) == QLatin1String("1");
        const QString target = QFileInfo(path(base + QStringLiteral("device"))).canonicalFilePath();
        // A device is flagged ATA when its resolved device path contains "/ata".
        d.ata = target.contains(QLatin1String("/ata"));
        devices << d;
    }
    return devices;
}

QList<SystemFacts::FireWireDevice> SystemFacts::fireWireDevices() const {
    QList<FireWireDevice> devices;
    const QString folder = QStringLiteral("sys/bus/firewire/devices/");
    for (const QString& name : sortedEntries(path(folder))) {
        const QString base = folder + name + QLatin1Char('/');
        FireWireDevice d;
        d.name = name;
        d.vendor = readText(base + QStringLiteral("vendor_name"));
        d.model = readText(base + QStringLiteral("model_name"));
        d.guid = readText(base + QStringLiteral("guid"));
        // Entries with neither a GUID nor a vendor name are skipped.
        if (d.guid.isEmpty() && d.vendor.isEmpty())
            continue;
        devices << d;
    }
    return devices;
}

} // namespace platform
