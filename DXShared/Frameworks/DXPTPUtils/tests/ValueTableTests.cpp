/*
 * Checks the Canon and Nikon lookup tables that map raw property codes to display labels. It
 * samples entries by key and pins the entry count of each table. It also checks that calls from
 * several threads to one accessor all get the same table instance. The accessors return references
 * to QMap<qint64, QString>, so the tests compare addresses as well as contents.
 */
#include "DXPTPCanon.h"
#include "DXPTPNikon.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(DXPTPValueTables, NameCameraSettings) {
    EXPECT_EQ(DXPTPCanon::ISOLookupDictionary().value(0x48), "100");
    EXPECT_EQ(DXPTPCanon::shutterSpeedLookupDictionary().value(0x14), "20''");
    // Two raw codes share one label, so the map is not one-to-one and a label cannot be turned
    // back into a unique code.
    EXPECT_EQ(DXPTPCanon::shutterSpeedLookupDictionary().value(0x15), "20''");
    EXPECT_EQ(DXPTPCanon::exposureValueLookupDictionary().value(0x18), "+3");
    EXPECT_EQ(DXPTPCanon::exposureValueLookupDictionary().value(0x20), "+4");
    EXPECT_EQ(DXPTPCanon::exposureValueLookupDictionary().value(0xE0), "-4");
    EXPECT_EQ(DXPTPCanon::imageTypeValueLookupDictionary().value(6), "CR2");
    EXPECT_EQ(DXPTPCanon::whiteBalanceModeLookupDictionary().value(-2), "Pasted");
    // Keys are signed 64-bit. -1 has its own entry, since QMap::value would give an empty string
    // for a missing key. The same bits read as an unsigned 32-bit value (4294967295) are not a
    // key.
    EXPECT_EQ(DXPTPCanon::ISOLookupDictionary().value(-1), "unknown");
    EXPECT_FALSE(DXPTPCanon::ISOLookupDictionary().contains(4294967295LL));
    // Nikon bias keys are in thousandths: -333 shows as "-0.3" and 1500 as "+1.5", while 0 gets a
    // plus-minus sign.
    EXPECT_EQ(DXPTPNikon::exposureBiasCompensationLookupDictionary().value(-333), "-0.3");
    EXPECT_EQ(DXPTPNikon::exposureBiasCompensationLookupDictionary().value(0), QString::fromUtf8("\u00B10.0"));
    EXPECT_EQ(DXPTPNikon::exposureBiasCompensationLookupDictionary().value(1500), "+1.5");
    EXPECT_EQ(DXPTPNikon::compressionSettingLookupDictionary().value(7), "RAW + JPEG (FINE)");
}

TEST(DXPTPValueTables, HaveTheirSizes) {
    // Expected counts catch a dropped entry and also a repeated key, which QMap would silently
    // merge into one.
    const std::vector<std::pair<const QMap<qint64, QString>*, int>> sizes{
        {&DXPTPCanon::ISOLookupDictionary(), 28},
        {&DXPTPCanon::shutterSpeedLookupDictionary(), 75},
        {&DXPTPCanon::apertureValueLookupDictionary(), 55},
        {&DXPTPCanon::autoExposureModeLookupDictionary(), 21},
        {&DXPTPCanon::exposureValueLookupDictionary(), 42},
        {&DXPTPCanon::whiteBalanceModeLookupDictionary(), 20},
        {&DXPTPCanon::strobeFiringValueLookupDictionary(), 3},
        {&DXPTPCanon::imageTypeValueLookupDictionary(), 5},
        {&DXPTPCanon::imageSizeValueLookupDictionary(), 9},
        {&DXPTPCanon::imageCompressionValueLookupDictionary(), 5},
        {&DXPTPNikon::whiteBalanceLookupDictionary(), 8},
        {&DXPTPNikon::exposureModeLookupDictionary(), 13},
        {&DXPTPNikon::exposureBiasCompensationLookupDictionary(), 41},
        {&DXPTPNikon::focusModeLookupDictionary(), 5},
        {&DXPTPNikon::flashModeLookupDictionary(), 6},
        {&DXPTPNikon::compressionSettingLookupDictionary(), 7},
    };
    for (const auto& [table, size] : sizes) {
        EXPECT_EQ(table->size(), size);
    }
}

TEST(DXPTPValueTables, AreBuiltOnceAcrossThreads) {
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own slot of seen, so the vector needs no lock; i is captured
        // by value so it stays fixed for that thread.
        threads.emplace_back([&, i] { seen[i] = &DXPTPCanon::apertureValueLookupDictionary(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const void* p : seen) {
        // Every thread must see the address the first one saw, meaning one table instance is
        // shared by all callers.
        EXPECT_EQ(p, seen[0]);
    }
}
