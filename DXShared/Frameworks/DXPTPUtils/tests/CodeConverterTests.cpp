/*
 * Checks how DXPTPCodeConverter turns PTP codes into log text. It covers which vendor sections a
 * device selects, the order those sections are searched, the text for known and unknown codes, and
 * the code lists that ship with the library.
 */
#include "DXPTPCodeConverter.h"
#include "DXPTPDeviceInfo.h"

#include <gtest/gtest.h>

namespace {

// Three sections: 0x1001 sits in both PTP and Canon, so the search order becomes visible. The
// Nikon key is written in lower case while lookups pass 0x90C7.
DXPTPCodeConverter sample() {
    return DXPTPCodeConverter::withCodes({
        {"PTP", QVariantMap{{"0x100A", "GetThumb"}, {"0x1001", "GetDeviceInfo"}}},
        {"Canon", QVariantMap{{"0x9101", "CanonName"}, {"0x1001", "CanonDeviceInfo"}}},
        {"Nikon", QVariantMap{{"0x90c7", "GetEvent"}}},
    });
}

// Builds device info for vendor selection; below, Canon is picked by manufacturer and Nikon by the
// vendor extension text.
std::shared_ptr<DXPTPDeviceInfo> device(const QString& manufacturer, const QString& model,
                                        const QString& extension = {}) {
    auto info = std::make_shared<DXPTPDeviceInfo>();
    info->setManufacturer(manufacturer);
    info->setModel(model);
    info->setVendorExtensionDesc(extension);
    return info;
}

} // namespace

TEST(DXPTPCodeConverter, NamesCodesFromTheStandardSectionFirst) {
    const DXPTPCodeConverter converter = sample();
    auto canon = device("CANON INC.", "EOS 5D");
    // The standard section comes first, so for 0x1001 the PTP name wins over the Canon one.
    EXPECT_EQ(converter.validVendorNamesForDeviceInfo(canon.get()), (QStringList{"PTP", "Canon"}));
    // Known names read "[code=0xXXXX vendor=V] Name " with four upper-case hex digits and a
    // trailing space.
    EXPECT_EQ(converter.nameForCode(0x1001, canon.get()), "[code=0x1001 vendor=PTP] GetDeviceInfo ");
    EXPECT_EQ(converter.nameForCode(0x100a), "[code=0x100A vendor=PTP] GetThumb ");
    EXPECT_EQ(converter.nameForCode(0x9101, canon.get()), "[code=0x9101 vendor=Canon] CanonName ");
    EXPECT_EQ(converter.nameForCode(0x90C7, device("x", "y", "Nikon extensions").get()),
              "[code=0x90C7 vendor=Nikon] GetEvent ");
    // Without a device only the standard section is searched.
    EXPECT_EQ(converter.nameForCode(0x9101), "[code=0x9101] UNKNOWN Vendor OperationCode");
    EXPECT_EQ(converter.nameForCode(0x9101, nullptr), "[code=0x9101] UNKNOWN Vendor OperationCode");
    bool found = true;
    // The list overload searches only the given sections and, on a miss, returns a null string
    // with found set to false.
    EXPECT_TRUE(converter.nameForCode(0x9101, QStringList{"PTP"}, &found).isNull());
    EXPECT_FALSE(found);
    EXPECT_TRUE(converter.hasNameForCode(0x9101, canon.get()));
    EXPECT_FALSE(converter.hasNameForCode(0x9101));
}

TEST(DXPTPCodeConverter, UnknownCodesAreNamedByTheirTopBits) {
    // With no sections every code falls back to its top four bits. 0x1 to 0x5 name a PTP category
    // and 0x9 to 0xD a vendor category; anything else, such as 0x7001 with top nibble 7 or 0x0000,
    // is plain UNKNOWN.
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {
        {0x1FFF, "[code=0x1FFF] UNKNOWN PTP OperationCode"},
        {0x2FFF, "[code=0x2FFF] UNKNOWN PTP ResponseCode"},
        {0x3FFF, "[code=0x3FFF] UNKNOWN PTP ObjectFormat"},
        {0x4FFF, "[code=0x4FFF] UNKNOWN PTP EventCode"},
        {0x5FFF, "[code=0x5FFF] UNKNOWN PTP PropertyCode"},
        {0x9FFF, "[code=0x9FFF] UNKNOWN Vendor OperationCode"},
        {0xAFFF, "[code=0xAFFF] UNKNOWN Vendor ResponseCode"},
        {0xBFFF, "[code=0xBFFF] UNKNOWN Vendor ObjectFormat"},
        {0xCFFF, "[code=0xCFFF] UNKNOWN Vendor EventCode"},
        {0xDFFF, "[code=0xDFFF] UNKNOWN Vendor PropertyCode"},
        {0x0000, "[code=0x0000] UNKNOWN"},
        {0x7001, "[code=0x7001] UNKNOWN"},
    };
    const DXPTPCodeConverter empty = DXPTPCodeConverter::withCodes({});
    for (const auto& c : cases) {
        EXPECT_EQ(empty.nameForCode(c.code), c.text);
    }
}

TEST(DXPTPCodeConverter, LoadsTheLibrarysCodeLists) {
    // The five shared converters must all load and each hold a PTP section.
    const DXPTPCodeConverter* converters[] = {
        &DXPTPCodeConverter::converterForOperationCodes(), &DXPTPCodeConverter::converterForResponseCodes(),
        &DXPTPCodeConverter::converterForEventCodes(), &DXPTPCodeConverter::converterForPropertyCodes(),
        &DXPTPCodeConverter::converterForFormatCodes()};
    for (const DXPTPCodeConverter* converter : converters) {
        EXPECT_TRUE(converter->isLoaded());
        EXPECT_TRUE(converter->codesDict().contains("PTP"));
    }
    auto nikon = device("Nikon Corporation", "D750");
    EXPECT_EQ(DXPTPCodeConverter::converterForOperationCodes().nameForCode(0x1001),
              "[code=0x1001 vendor=PTP] GetDeviceInfo ");
    EXPECT_EQ(DXPTPCodeConverter::converterForResponseCodes().nameForCode(0x2013),
              "[code=0x2013 vendor=PTP] StoreNotAvailable ");
    EXPECT_EQ(DXPTPCodeConverter::converterForEventCodes().nameForCode(0xC101, nikon.get()),
              "[code=0xC101 vendor=Nikon] ObjectAddedInSDRAM ");
    // Without a device the Nikon section is not searched, so the same 0xC101 that names an event
    // for the D750 comes out unknown.
    EXPECT_EQ(DXPTPCodeConverter::converterForEventCodes().nameForCode(0xC101),
              "[code=0xC101] UNKNOWN Vendor EventCode");

    // A list that cannot be found leaves the converter unloaded, but it still names codes by their
    // top bits.
    DXPTPCodeConverter missing(QStringLiteral("PTP_NO_SUCH_LIST"));
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.nameForCode(0x1001), "[code=0x1001] UNKNOWN PTP OperationCode");
}
