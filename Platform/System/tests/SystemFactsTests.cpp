/*
 * Checks SystemFacts, SystemProfile, SystemVersion, HardwareIds and Gestalt against the
 * FakeSystemRoot fixture, against an empty root, and once against the running machine. The fixture
 * tests read facts first and then build a profile from the same facts, so each expected value
 * traces back to a file that populate writes. The Gestalt test changes process-wide registrations
 * and undoes them before it ends.
 */
#include "FakeSystemRoot.h"
#include "QtPrinters.h"

#include "Gestalt.h"
#include "HardwareIds.h"
#include "SystemFacts.h"
#include "SystemProfile.h"
#include "SystemVersion.h"

#include <gtest/gtest.h>

using platform::Gestalt;
using platform::SystemFacts;
using platform::SystemProfile;

namespace {

class SystemFactsTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary tree, so no test sees another's files.
    void SetUp() override { fake.populate(); }
    FakeSystemRoot fake;
};

// QList::value returns a default value for an index out of range, so a missing item gives an empty
// map rather than a crash.
QVariantMap itemOf(const QVariantMap& report, int index = 0) {
    return report.value("_items").toList().value(index).toMap();
}

} // namespace

TEST_F(SystemFactsTest, ReadsReleaseKernelCpuAndMemory) {
    const SystemFacts facts(fake.root());
    const auto os = facts.osRelease();
    EXPECT_EQ(os.value("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(os.value("ID"), "debian");
    EXPECT_FALSE(os.contains("# a comment"));
    EXPECT_EQ(facts.kernelRelease(), "6.1.0-18-amd64");
    EXPECT_EQ(facts.hostName(), "studio");
    // Only the first number of the uptime file counts, and its fraction is dropped: 93784.52 gives
    // 93784.
    EXPECT_EQ(facts.uptimeSeconds(), 93784);
    const auto cpu = facts.cpu();
    EXPECT_EQ(cpu.logicalCount, 8);
    EXPECT_EQ(cpu.coreCount, 4);
    EXPECT_EQ(cpu.packageCount, 1);
    EXPECT_DOUBLE_EQ(cpu.maxMHz, 3900.0);
    // MemTotal is given in kB: 16310840 × 1024 bytes.
    EXPECT_EQ(facts.memoryBytes(), 16310840LL * 1024);
    EXPECT_EQ(facts.dmi("product_name"), "Workbench 5");
    EXPECT_EQ(facts.dmi("board_name"), "") << "firmware placeholders read as empty";
    // A field name that climbs out of the DMI folder must read as empty, even though the target
    // file exists in the fixture.
    EXPECT_EQ(facts.dmi("../../../etc/os-release"), "") << "fields never leave the DMI folder";
    EXPECT_EQ(platform::SystemVersion::productVersion(facts), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(platform::SystemVersion::productBuildVersion(facts), "6.1.0-18-amd64");
}

TEST_F(SystemFactsTest, EmptyRootGivesEmptyFactsNotErrors) {
    QTemporaryDir empty;
    const SystemFacts facts(empty.path());
    EXPECT_TRUE(facts.osRelease().isEmpty());
    EXPECT_EQ(facts.cpu().logicalCount, 0);
    EXPECT_EQ(facts.memoryBytes(), 0);
    // Unknown uptime is -1, while unknown memory is 0.
    EXPECT_EQ(facts.uptimeSeconds(), -1);
    EXPECT_TRUE(facts.pciDevices().isEmpty());
    EXPECT_TRUE(facts.graphicsCards().isEmpty());
    EXPECT_EQ(platform::SystemVersion::productVersion(facts), "Linux");
    EXPECT_EQ(platform::SystemVersion::productBuildVersion(facts), "unknown");
    // Every report still exists, with an item list (possibly empty).
    const SystemProfile profile(facts);
    // All seven types come back even when every fact is missing.
    const QVariantList reports = profile.reports(SystemProfile::standardDataTypes());
    ASSERT_EQ(reports.size(), 7);
    for (const QVariant& r : reports) {
        EXPECT_TRUE(r.toMap().contains("_items"));
    }
}

TEST_F(SystemFactsTest, DevicesFromSysfs) {
    const SystemFacts facts(fake.root());
    const auto pci = facts.pciDevices();
    ASSERT_EQ(pci.size(), 4);
    EXPECT_EQ(pci[1].slot, "0000:00:02.0");
    EXPECT_EQ(pci[1].vendorId, 0x8086);
    EXPECT_EQ(pci[1].classCode, 0x030000u);
    EXPECT_EQ(pci[1].driver, "i915");

    const auto usb = facts.usbDevices();
    ASSERT_EQ(usb.size(), 1) << "interfaces are not devices";
    EXPECT_EQ(usb[0].vendorId, 0x046d);
    EXPECT_EQ(usb[0].productId, 0x0825);
    EXPECT_EQ(usb[0].version, "0.12");

    const auto disks = facts.blockDevices();
    ASSERT_EQ(disks.size(), 1) << "loop devices have no device link";
    EXPECT_TRUE(disks[0].ata);
    EXPECT_EQ(disks[0].model, "Samsung SSD 860");
    EXPECT_EQ(disks[0].sizeBytes, 976773168LL * 512);
}

TEST_F(SystemFactsTest, GraphicsCardsWithTheirConnectedDisplays) {
    const SystemFacts facts(fake.root());
    const auto cards = facts.graphicsCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(cards[0].displays.isEmpty()) << "disconnected outputs are not displays";
    ASSERT_EQ(cards[1].displays.size(), 1);
    EXPECT_EQ(cards[1].displays[0].name, "Studio 27");
    // The fixture's "2560x1440" gains blanks around the x.
    EXPECT_EQ(cards[1].displays[0].resolution, "2560 x 1440");
    EXPECT_EQ(cards[1].vramBytes, 4294967296LL);
}

TEST(EdidTest, MonitorNameDescriptor) {
    EXPECT_EQ(SystemFacts::edidMonitorName(FakeSystemRoot::edidWithName("DELL U2415")), "DELL U2415");
    // The 16-byte name is stored cut to 13 bytes, so only 13 come back.
    EXPECT_EQ(SystemFacts::edidMonitorName(FakeSystemRoot::edidWithName("ABCDEFGHIJKLMNOP")), "ABCDEFGHIJKLM");
    EXPECT_EQ(SystemFacts::edidMonitorName(QByteArray(127, '\0')), "") << "short blocks are refused";
    // Zero bytes carry no name descriptor, so the result is empty.
    EXPECT_EQ(SystemFacts::edidMonitorName(QByteArray(128, '\0')), "");
}

TEST_F(SystemFactsTest, ProfileReportsCarryTheKeysTheFeedParametersRead) {
    const SystemFacts facts(fake.root());
    // A fixed time stamp keeps the reports the same on every run.
    const SystemProfile profile(facts, QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
    const QVariantList reports = profile.reports(SystemProfile::standardDataTypes());
    ASSERT_EQ(reports.size(), 7);
    QStringList types;
    for (const QVariant& r : reports)
        types << r.toMap().value("_dataType").toString();
    EXPECT_EQ(types, SystemProfile::standardDataTypes());

    const QVariantMap hardware = itemOf(reports[0].toMap());
    // Four here is the core count; the fixture has 8 logical processors.
    EXPECT_EQ(hardware.value("number_processors").toInt(), 4);
    EXPECT_EQ(hardware.value("current_processor_speed").toString(), "3.90 GHz");
    EXPECT_EQ(hardware.value("physical_memory").toString(), "16 GB");
    // Vendor and product are joined with one blank.
    EXPECT_EQ(hardware.value("machine_model").toString(), "Draxo Test Systems Workbench 5");
    EXPECT_FALSE(hardware.contains("bus_speed")) << "Linux does not know the bus speed";
    EXPECT_FALSE(hardware.contains("serial_number")) << "no readable serial in the fixture";

    const QVariantList gpus = reports[2].toMap().value("_items").toList();
    ASSERT_EQ(gpus.size(), 2);
    EXPECT_EQ(gpus[0].toMap().value("sppci_model").toString(),
              "Xeon E3-1200 v3/4th Gen Core Processor Integrated Graphics Controller");
    EXPECT_FALSE(gpus[0].toMap().contains("spdisplays_ndrvs"));
    const QVariantMap second = gpus[1].toMap();
    EXPECT_EQ(second.value("sppci_model").toString(), "GP107 [GeForce GTX 1050 Ti]");
    EXPECT_EQ(second.value("spdisplays_vram").toString(), "4 GB");
    const QVariantList displays = second.value("spdisplays_ndrvs").toList();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays[0].toMap().value("_name").toString(), "Studio 27");
    EXPECT_EQ(displays[0].toMap().value("spdisplays_resolution").toString(), "2560 x 1440");

    const QVariantMap sata = itemOf(reports[3].toMap());
    EXPECT_EQ(sata.value("_name").toString(), "Samsung SSD 860");
    EXPECT_EQ(sata.value("spsata_medium_type").toString(), "Solid State");

    const QVariantList pci = reports[4].toMap().value("_items").toList();
    ASSERT_EQ(pci.size(), 4);
    // Ids are written in lowercase hex without leading zeros: 0x0c00 becomes "c00".
    EXPECT_EQ(pci[0].toMap().value("_name").toString(), "pci8086,c00") << "unknown devices show their ids";
    EXPECT_EQ(pci[0].toMap().value("sppci_device_type").toString(), "Bridge") << "base class when subclass unknown";
    EXPECT_EQ(pci[2].toMap().value("sppci_device_type").toString(), "SATA controller");

    // The fixture writes no FireWire entries, so only the item list exists.
    EXPECT_TRUE(reports[5].toMap().value("_items").toList().isEmpty());
    const QVariantMap usb = itemOf(reports[6].toMap());
    EXPECT_EQ(usb.value("_name").toString(), "Webcam C270");
    EXPECT_EQ(usb.value("manufacturer").toString(), "Logitech, Inc.") << "vendor name from usb.ids";
    EXPECT_EQ(usb.value("vendor_id").toString(), "0x046d");

    const QString text = SystemProfile::text(reports);
    // Nesting shows in the indent: 4 spaces for the section, 6 for its fields, and 10 for a
    // display's fields.
    EXPECT_TRUE(text.startsWith("Hardware:\n\n    Hardware Overview:\n\n")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("      Total Number of Cores: 4\n"));
    EXPECT_TRUE(text.contains("Graphics/Displays:"));
    EXPECT_TRUE(text.contains("          Resolution: 2560 x 1440\n"));
}

TEST(SizeTextTest, PowersOf1024) {
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},    {1023, "1023 bytes"},   {1024, "1 KB"},
                 {1536, "1.50 KB"}, {4294967296LL, "4 GB"}, {500107862016LL, "465.76 GB"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SystemProfile::sizeText(c.bytes), c.text) << c.bytes;
    }
}

TEST(GestaltTest, CompatibilitySystemVersionAndRegisteredToolboxWord) {
    int32_t value = -1;
    ASSERT_TRUE(Gestalt::query(Gestalt::SystemVersion, &value));
    EXPECT_EQ(value, 0x1095);
    ASSERT_TRUE(Gestalt::query(Gestalt::SystemVersionMinor, &value));
    EXPECT_EQ(value, 9);
    ASSERT_TRUE(Gestalt::query(Gestalt::SystemVersionBugFix, &value));
    EXPECT_EQ(value, 5);

    EXPECT_FALSE(Gestalt::query(Gestalt::QuickTimeVersion, &value)) << "no toolbox registered";
    EXPECT_EQ(value, 0);
    // The number and the version text are registered separately, and each is read back through its
    // own call.
    Gestalt::registerSelector(Gestalt::QuickTimeVersion, 0x07738000);
    Gestalt::registerVersionText(Gestalt::QuickTimeVersion, "7.7.3");
    ASSERT_TRUE(Gestalt::query(Gestalt::QuickTimeVersion, &value));
    EXPECT_EQ(value, 0x07738000);
    EXPECT_EQ(Gestalt::versionText(Gestalt::QuickTimeVersion), "7.7.3");

    // Acting as an older system for a launch-check test, then back.
    Gestalt::registerSelector(Gestalt::SystemVersionMinor, 6);
    ASSERT_TRUE(Gestalt::query(Gestalt::SystemVersionMinor, &value));
    EXPECT_EQ(value, 6);
    // Removing the override brings back the built-in value 9; removing the toolbox selector leaves
    // its version text null.
    Gestalt::unregisterSelector(Gestalt::SystemVersionMinor);
    Gestalt::unregisterSelector(Gestalt::QuickTimeVersion);
    ASSERT_TRUE(Gestalt::query(Gestalt::SystemVersionMinor, &value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(Gestalt::versionText(Gestalt::QuickTimeVersion).isNull());
    EXPECT_EQ(platform::fourCC("qtim"), 0x7174696du);
}

TEST(HardwareIdsTest, MissingDatabaseGivesNoNames) {
    // A missing file gives an empty database, and lookups then return empty names.
    const platform::HardwareIds ids(QStringLiteral("/nonexistent/pci.ids"));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(ids.vendorName(0x8086), "");
}

TEST(HardwareIdsTest, RunningSystemReadsWithoutFailing) {
    // The real machine: whatever it has, the reader must not fail and must report 7 types.
    const SystemFacts facts;
    const SystemProfile profile(facts);
    EXPECT_EQ(profile.reports(SystemProfile::standardDataTypes()).size(), 7);
    EXPECT_FALSE(platform::SystemVersion::productVersion().isEmpty());
}
