#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

class DXPTPDeviceInfo;

// Display names of 16-bit PTP codes. Names come from a property list with a "PTP" section
// of standard names and one section per camera maker; a device's maker sections are the ones
// whose names occur in its manufacturer, model or vendor extension texts.
class DXPTPCodeConverter {
public:
    // Loads the property list resource of that name (type "plist"); a missing or unreadable
    // file leaves the converter without names, so every code reads as unknown.
    explicit DXPTPCodeConverter(const QString& plistName);
    // A converter over names already at hand.
    static DXPTPCodeConverter withCodes(const QVariantMap& codesDict);

    // The five shared converters, each made once on first use, from any thread.
    static const DXPTPCodeConverter& converterForOperationCodes();
    static const DXPTPCodeConverter& converterForResponseCodes();
    static const DXPTPCodeConverter& converterForEventCodes();
    static const DXPTPCodeConverter& converterForPropertyCodes();
    static const DXPTPCodeConverter& converterForFormatCodes();

    // Null when the list could not be loaded.
    const QVariantMap& codesDict() const { return m_codesDict; }
    bool isLoaded() const { return m_loaded; }

    // "PTP" first, then each maker section named in the device's texts.
    QStringList validVendorNamesForDeviceInfo(const DXPTPDeviceInfo* deviceInfo) const;

    // "[code=0x%04X vendor=<section>] <name> " from the first section that names the code;
    // a null string when none does.
    QString nameForCode(uint16_t code, const QStringList& vendorNames, bool* foundName) const;
    // The same, with the unknown-code text when no section names the code.
    QString nameForCode(uint16_t code, const QStringList& vendorNames) const;
    QString nameForCode(uint16_t code, const DXPTPDeviceInfo* deviceInfo) const;
    QString nameForCode(uint16_t code) const;

    bool hasNameForCode(uint16_t code, const QStringList& vendorNames) const;
    bool hasNameForCode(uint16_t code, const DXPTPDeviceInfo* deviceInfo) const;
    bool hasNameForCode(uint16_t code) const;

    // The unknown-code text, chosen by the code's top four bits.
    static QString unknownCodeText(uint16_t code);

private:
    DXPTPCodeConverter() = default;
    void setCodes(const QVariantMap& codesDict);

    QVariantMap m_codesDict;
    bool m_loaded = false;
    // Section name -> lower-case code key -> name, for case-insensitive lookups.
    QHash<QString, QHash<QString, QString>> m_lookup;
};
