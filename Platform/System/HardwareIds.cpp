/*
 * Loads a PCI or USB id database into four hash tables in one pass during construction, then
 * answers name lookups from those tables. While parsing, the constructor remembers the current
 * top-level entry, which is either a vendor or a class line starting with "C ". Each following
 * one-tab line is attached to that entry, so device and subclass names depend on the order of
 * lines in the file. Device keys pack vendor and device into 32 bits, and subclass keys pack base
 * class and subclass into 16 bits. The lookup methods build the same keys. findDatabase only
 * chooses a path; the constructor reads it.
 */
#include "HardwareIds.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Empty text is rejected before conversion. Otherwise the result is true only if the whole text
// converts as hexadecimal; on failure Qt stores 0 in *value.
bool parseHex(const QByteArray& text, uint32_t* value) {
    if (text.isEmpty())
        return false;
    bool ok = false;
    *value = text.toUInt(&ok, 16);
    return ok;
}

} // namespace

HardwareIds::HardwareIds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // section and the have-flags carry context from line to line. A one-tab child line is kept
    // only when the last top-level line set a matching parent.
    enum class Section { None, Vendors, Classes } section = Section::None;
    uint32_t currentVendor = 0;
    uint32_t currentClass = 0;
    bool haveVendor = false;
    bool haveClass = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        // The number of leading tabs gives the nesting depth. Lines with two or more tabs fall
        // through both branches below and are ignored.
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        const QByteArray rest = line.mid(tabs);
        // Ids and names are separated by two spaces, so the gap position also gives the id's
        // width: 4 hex digits for vendors and devices, 2 for classes and subclasses.
        const qsizetype gap = rest.indexOf("  ");

        if (tabs == 0) {
            // Every top-level line clears the parent. Children that follow an unrecognized
            // top-level line are therefore dropped instead of being attached to the previous
            // vendor or class.
            haveVendor = haveClass = false;
            uint32_t id = 0;
            // Example: "C 03  Display controller" has its gap at 4, the id text "03", and base
            // class 0x03.
            if (rest.startsWith("C ") && gap > 2 && parseHex(rest.mid(2, gap - 2), &id)) {
                section = Section::Classes;
                currentClass = id;
                haveClass = true;
                m_baseClasses.insert(static_cast<uint8_t>(id), QString::fromUtf8(rest.mid(gap + 2)));
            } else if (gap == 4 && parseHex(rest.left(4), &id)) {
                section = Section::Vendors;
                currentVendor = id;
                haveVendor = true;
                m_vendors.insert(static_cast<uint16_t>(id), QString::fromUtf8(rest.mid(gap + 2)));
            } else {
                section = Section::None;
            }
        } else if (tabs == 1 && gap > 0) {
            uint32_t id = 0;
            if (!parseHex(rest.left(gap), &id))
                continue;
            const QString name = QString::fromUtf8(rest.mid(gap + 2));
            if (section == Section::Vendors && haveVendor && gap == 4) {
                // The vendor goes in the high 16 bits and the device in the low 16; deviceName
                // builds the same key.
                m_devices.insert(currentVendor << 16 | id, name);
            } else if (section == Section::Classes && haveClass && gap == 2) {
                // The base class goes in the high byte and the subclass in the low byte, so class
                // 03 with subclass 00 gives key 0x0300.
                m_classes.insert(static_cast<uint16_t>(currentClass << 8 | id), name);
            }
        }
    }
}

QString HardwareIds::vendorName(uint16_t vendor) const { return m_vendors.value(vendor); }

QString HardwareIds::deviceName(uint16_t vendor, uint16_t device) const {
    return m_devices.value(uint32_t(vendor) << 16 | device);
}

QString HardwareIds::className(uint8_t baseClass, uint8_t subClass) const {
    const QString sub = m_classes.value(static_cast<uint16_t>(baseClass << 8 | subClass));
    // Falls back to the base-class name when there is no subclass entry; if both are missing the
    // result is an empty string.
    return sub.isEmpty() ? m_baseClasses.value(baseClass) : sub;
}

QString HardwareIds::findDatabase(const QString& root, const QString& fileName) {
    // The folders are tried in this order and the first existing file wins. root is prepended as
    // given, and each folder begins with a slash.
    for (const char* folder : {"/usr/share/misc/", "/usr/share/hwdata/", "/usr/share/"}) {
        const QString path = root + QLatin1String(folder) + fileName;
        if (QFileInfo::exists(path))
            return path;
    }
    // With an empty path the constructor cannot open a file, so every table stays empty.
    return QString();
}

} // namespace platform
