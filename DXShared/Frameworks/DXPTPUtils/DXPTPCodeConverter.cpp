/*
 * Turns a code into a display name by looking it up in a property list of sections, one "PTP"
 * section plus maker sections, each mapping code strings to names. setCodes() copies the list and
 * builds a lower-cased lookup table, which every nameForCode() overload ends up querying in the
 * order of the section names it is given; hasNameForCode() reuses the same search and keeps only
 * the found flag. The five shared converters are function-local statics, built once from their
 * resource and then only read.
 */
#include "DXPTPCodeConverter.h"

#include "DXPTPDeviceInfo.h"
#include "DXPTPResources.h"

DXPTPCodeConverter::DXPTPCodeConverter(const QString& plistName) {
    // If loading fails, setCodes() is never called, so isLoaded() stays false and every lookup
    // falls back to the unknown-code text.
    bool ok = false;
    const QVariantMap codes = DXPTPResources::loadPropertyList(plistName, &ok);
    if (ok) {
        setCodes(codes);
    }
}

DXPTPCodeConverter DXPTPCodeConverter::withCodes(const QVariantMap& codesDict) {
    DXPTPCodeConverter converter;
    converter.setCodes(codesDict);
    return converter;
}

void DXPTPCodeConverter::setCodes(const QVariantMap& codesDict) {
    m_codesDict = codesDict;
    m_loaded = true;
    // Section values that are not maps yield empty tables; keys that differ only in case collide,
    // and the one later in key order wins.
    m_lookup.clear();
    for (auto section = codesDict.cbegin(); section != codesDict.cend(); ++section) {
        QHash<QString, QString>& names = m_lookup[section.key()];
        const QVariantMap entries = section.value().toMap();
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            names.insert(entry.key().toLower(), entry.value().toString());
        }
    }
}

const DXPTPCodeConverter& DXPTPCodeConverter::converterForOperationCodes() {
    static const DXPTPCodeConverter converter(QStringLiteral("PTP_OC"));
    return converter;
}

const DXPTPCodeConverter& DXPTPCodeConverter::converterForResponseCodes() {
    static const DXPTPCodeConverter converter(QStringLiteral("PTP_RC"));
    return converter;
}

const DXPTPCodeConverter& DXPTPCodeConverter::converterForEventCodes() {
    static const DXPTPCodeConverter converter(QStringLiteral("PTP_EC"));
    return converter;
}

const DXPTPCodeConverter& DXPTPCodeConverter::converterForPropertyCodes() {
    static const DXPTPCodeConverter converter(QStringLiteral("PTP_PC"));
    return converter;
}

const DXPTPCodeConverter& DXPTPCodeConverter::converterForFormatCodes() {
    static const DXPTPCodeConverter converter(QStringLiteral("PTP_FORMATS"));
    return converter;
}

QStringList DXPTPCodeConverter::validVendorNamesForDeviceInfo(const DXPTPDeviceInfo* deviceInfo) const {
    QStringList names{QStringLiteral("PTP")};
    if (!deviceInfo) {
        return names;
    }
    const QString manufacturer = deviceInfo->manufacturer().toLower();
    const QString model = deviceInfo->model().toLower();
    const QString extension = deviceInfo->vendorExtensionDesc().toLower();
    for (auto section = m_codesDict.cbegin(); section != m_codesDict.cend(); ++section) {
        const QString lower = section.key().toLower();
        // "PTP" is already first, so it is never added twice.
        if (names.contains(section.key())) {
            continue;
        }
        // Matching is a case-insensitive substring test, so a section named "Abc" is chosen for a
        // manufacturer text "ABC Imaging Corp"; sections join in the map's sorted key order.
        if (manufacturer.contains(lower) || model.contains(lower) || extension.contains(lower)) {
            names.append(section.key());
        }
    }
    return names;
}

QString DXPTPCodeConverter::nameForCode(uint16_t code, const QStringList& vendorNames, bool* foundName) const {
    // Keys are built lower-case and zero-padded to match the lowered table: code 0xD1A0 looks up
    // "0xd1a0", even if the list wrote "0xD1A0".
    const QString key = QStringLiteral("0x%1").arg(code, 4, 16, QChar('0'));
    QString result;
    for (const QString& section : vendorNames) {
        auto names = m_lookup.constFind(section);
        if (names == m_lookup.cend()) {
            continue;
        }
        auto name = names->constFind(key);
        if (name != names->cend()) {
            // The printed code is upper case, as in "[code=0xD1A0 vendor=X] name " with a trailing
            // space; the first section in the given order that knows the code wins.
            result = QStringLiteral("[code=0x%1 vendor=%2] %3 ")
                         .arg(QStringLiteral("%1").arg(code, 4, 16, QChar('0')).toUpper(), section, *name);
            break;
        }
    }
    // Any match gives a non-null string even when the stored name is empty, so found is true then
    // too.
    if (foundName) {
        *foundName = !result.isNull();
    }
    return result;
}

QString DXPTPCodeConverter::nameForCode(uint16_t code, const QStringList& vendorNames) const {
    bool found = false;
    const QString name = nameForCode(code, vendorNames, &found);
    return found ? name : unknownCodeText(code);
}

QString DXPTPCodeConverter::nameForCode(uint16_t code, const DXPTPDeviceInfo* deviceInfo) const {
    return nameForCode(code, validVendorNamesForDeviceInfo(deviceInfo));
}

// Only the standard section is searched; maker sections are ignored.
QString DXPTPCodeConverter::nameForCode(uint16_t code) const {
    return nameForCode(code, QStringList{QStringLiteral("PTP")});
}

bool DXPTPCodeConverter::hasNameForCode(uint16_t code, const QStringList& vendorNames) const {
    bool found = false;
    nameForCode(code, vendorNames, &found);
    return found;
}

bool DXPTPCodeConverter::hasNameForCode(uint16_t code, const DXPTPDeviceInfo* deviceInfo) const {
    return hasNameForCode(code, validVendorNamesForDeviceInfo(deviceInfo));
}

bool DXPTPCodeConverter::hasNameForCode(uint16_t code) const {
    return hasNameForCode(code, QStringList{QStringLiteral("PTP")});
}

QString DXPTPCodeConverter::unknownCodeText(uint16_t code) {
    QString kind;
    // Only the top four bits choose the kind: 0xD123 yields "[code=0xD123] UNKNOWN Vendor
    // PropertyCode", 0x6000 yields "[code=0x6000] UNKNOWN".
    switch (code & 0xF000) {
    case 0x1000:
        kind = QStringLiteral(" UNKNOWN PTP OperationCode");
        break;
    case 0x2000:
        kind = QStringLiteral(" UNKNOWN PTP ResponseCode");
        break;
    case 0x3000:
        kind = QStringLiteral(" UNKNOWN PTP ObjectFormat");
        break;
    case 0x4000:
        kind = QStringLiteral(" UNKNOWN PTP EventCode");
        break;
    case 0x5000:
        kind = QStringLiteral(" UNKNOWN PTP PropertyCode");
        break;
    case 0x9000:
        kind = QStringLiteral(" UNKNOWN Vendor OperationCode");
        break;
    case 0xA000:
        kind = QStringLiteral(" UNKNOWN Vendor ResponseCode");
        break;
    case 0xB000:
        kind = QStringLiteral(" UNKNOWN Vendor ObjectFormat");
        break;
    case 0xC000:
        kind = QStringLiteral(" UNKNOWN Vendor EventCode");
        break;
    case 0xD000:
        kind = QStringLiteral(" UNKNOWN Vendor PropertyCode");
        break;
    default:
        kind = QStringLiteral(" UNKNOWN");
        break;
    }
    return QStringLiteral("[code=0x%1]").arg(QStringLiteral("%1").arg(code, 4, 16, QChar('0')).toUpper()) + kind;
}
