/*
 * Tests the updater's feed-parameter table, a list of maps that each hold key, displayKey, value
 * and displayValue, whose entries and order depend on whether the system profile is asked for,
 * what the profile provider returns and whether a machine id can be read. The fixture writes a
 * machine id into a temporary file and points the controller at it and at a fixed profile through
 * the static testing hooks. It also clears the beta and language defaults, and TearDown undoes all
 * of this so no test leaks state into the next. The ID entry is checked to be a keyed Whirlpool
 * hash of that machine id under the bundle identifier.
 */
#include "DXFeedParameterController.h"
#include "Whirlpool_Hash.h"

#include "Bundle.h"
#include "InfoPlist.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A computer with two graphics cards, the display on the second, as the profiler reports it.
QVariantList fixtureProfile() {
    // The hardware item supplies number_processors and bus_speed, which the table reports as
    // totalCores (the integer 8 comes back as the string "8") and busSpeed; the serial number is
    // here only so the ID test can prove it never reaches the table.
    const QVariantMap hardware{{QStringLiteral("_name"), QStringLiteral("hardware_overview")},
                               {QStringLiteral("number_processors"), 8},
                               {QStringLiteral("bus_speed"), QStringLiteral("100 MHz")},
                               {QStringLiteral("serial_number"), QStringLiteral("C02XK0ABCDEF")}};
    // The first card has video RAM and no display list, so the expected keys hold gpu0Model and
    // gpu0VRAM but no gpu0Display entry.
    const QVariantMap card0{{QStringLiteral("sppci_model"), QStringLiteral("Integrated Graphics")},
                            {QStringLiteral("spdisplays_vram"), QStringLiteral("1536 MB")}};
    const QVariantMap display{{QStringLiteral("_name"), QStringLiteral("DELL U2415")},
                              {QStringLiteral("spdisplays_resolution"), QStringLiteral("1920 x 1200")}};
    // The second card has no VRAM value and one display, so the expected keys hold gpu1Model,
    // gpu1Display0 and gpu1Display0Res and no gpu1VRAM; display numbers count from 0 in keys but
    // from 1 in the display key "Display 1".
    const QVariantMap card1{{QStringLiteral("sppci_model"), QStringLiteral("Radeon RX 580")},
                            {QStringLiteral("spdisplays_ndrvs"), QVariantList{display}}};
    // The software item has empty _items, and nothing from it appears in the expected key list.
    return {QVariantMap{{QStringLiteral("_dataType"), QStringLiteral("SPSoftwareDataType")},
                        {QStringLiteral("_items"), QVariantList{}}},
            QVariantMap{{QStringLiteral("_dataType"), QStringLiteral("SPHardwareDataType")},
                        {QStringLiteral("_items"), QVariantList{hardware}}},
            QVariantMap{{QStringLiteral("_dataType"), QStringLiteral("SPDisplaysDataType")},
                        {QStringLiteral("_items"), QVariantList{card0, card1}}}};
}

// Takes each entry's "key" in list order; an entry that is not a map yields an empty string, so
// the result always has one item per parameter and order mismatches show up in the comparison.
QStringList keysOf(const QVariantList& parameters) {
    QStringList keys;
    for (const QVariant& p : parameters) {
        keys << p.toMap().value(QStringLiteral("key")).toString();
    }
    return keys;
}

class FeedParameterTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test ever runs against the
    // computer's real machine id.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        machineIdPath = dir.filePath(QStringLiteral("machine-id"));
        QFile file(machineIdPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The trailing newline is not part of the hashed text in the ID test, so the controller
        // has to trim what it reads.
        file.write("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99\n");
        file.close();
        DXFeedParameterController::setMachineIdPathForTesting(machineIdPath);
        DXFeedParameterController::setSystemProfileProviderForTesting([] { return fixtureProfile(); });
        // Standard user defaults persist between runs, so these keys are removed both before and
        // after each test.
        defaults().removeObjectForKey(DXSoftwareUpdateBetaVersionKey);
        defaults().removeObjectForKey(QStringLiteral("AppleLanguages"));
    }
    // An empty path and a null provider put the controller back on its real sources for later
    // tests and suites.
    void TearDown() override {
        DXFeedParameterController::setMachineIdPathForTesting(QString());
        DXFeedParameterController::setSystemProfileProviderForTesting(nullptr);
        defaults().removeObjectForKey(DXSoftwareUpdateBetaVersionKey);
        defaults().removeObjectForKey(QStringLiteral("AppleLanguages"));
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    QTemporaryDir dir;
    QString machineIdPath;
    // The controller is built before SetUp installs the hooks, so it must consult them when the
    // table is requested, not when it is constructed.
    DXFeedParameterController controller;
};

} // namespace

TEST_F(FeedParameterTest, WithTheSystemProfileTheTableDescribesTheComputerInOrder) {
    // A null updater with the profile flag set: application entries, then the Qt version, the ID
    // and the hardware read from the fixture profile.
    const QVariantList parameters = controller.feedParametersForUpdater(nullptr, true);
    EXPECT_EQ(keysOf(parameters),
              (QStringList{"versionString", "locale", "feedtype", "qtVersion", "ID", "totalCores", "busSpeed",
                           "gpu0Model", "gpu0VRAM", "gpu1Model", "gpu1Display0", "gpu1Display0Res"}));

    // Only entries whose values the fixture fixes are listed; locale, feedtype, qtVersion and ID
    // depend on the environment or are checked in other tests.
    struct Expected {
        const char* key;
        const char* displayKey;
        QVariant value;
    } expected[] = {
        {"versionString", "Version No.", InfoPlist::shortVersionString()},
        {"totalCores", "CPU Cores (total)", QStringLiteral("8")},
        {"busSpeed", "Bus Speed", QStringLiteral("100 MHz")},
        {"gpu0Model", "Graphics Card", QStringLiteral("Integrated Graphics")},
        {"gpu0VRAM", "Video RAM", QStringLiteral("1536 MB")},
        {"gpu1Model", "Graphics Card", QStringLiteral("Radeon RX 580")},
        {"gpu1Display0", "Display 1", QStringLiteral("DELL U2415")},
        {"gpu1Display0Res", "Resolution", QStringLiteral("1920 x 1200")},
    };
    for (const Expected& e : expected) {
        // dictFromArray returns the first entry whose "key" matches, or an empty map, in which
        // case the checks below fail and name the key.
        const QVariantMap p =
            DXFeedParameterController::dictFromArray(parameters, QStringLiteral("key"), QString::fromLatin1(e.key));
        EXPECT_EQ(p.value(QStringLiteral("displayKey")).toString(), QString::fromLatin1(e.displayKey)) << e.key;
        EXPECT_EQ(p.value(QStringLiteral("value")), e.value) << e.key;
        EXPECT_EQ(p.value(QStringLiteral("displayValue")), e.value) << e.key;
        // Exactly four fields per entry, matching profileDictKeys, so no extra field slips into
        // what is sent.
        EXPECT_EQ(p.size(), 4);
    }
}

TEST_F(FeedParameterTest, TheIdIsAKeyedHashOfTheMachineIdNotTheSerialNumber) {
    const QVariantList parameters = controller.feedParametersForUpdater(nullptr, true);
    const QString id = DXFeedParameterController::dictFromArray(parameters, QStringLiteral("key"), QStringLiteral("ID"))
                           .value(QStringLiteral("value"))
                           .toString();
    // The hash key is the main bundle's identifier as UTF-8 bytes.
    const QByteArray key = platform::Bundle::mainBundle()->bundleIdentifier().toUtf8();
    EXPECT_EQ(id, Whirlpool_Hash::keyedWhirlpoolHash(key, "4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99"));
    // Differing from the plain hash of the same text shows the key is really used; differing from
    // the serial's hash shows the ID is not built from the serial number.
    EXPECT_NE(id, Whirlpool_Hash::whirlpoolHash(QStringLiteral("4f3c2b1a0e9d8c7b6a5f4e3d2c1b0a99")));
    EXPECT_NE(id, Whirlpool_Hash::whirlpoolHash(QStringLiteral("C02XK0ABCDEF")));
    // Every value is scanned, so the serial may not appear anywhere in the table, not only under
    // ID.
    for (const QVariant& p : parameters) {
        EXPECT_FALSE(p.toMap().value(QStringLiteral("value")).toString().contains(QStringLiteral("C02XK0ABCDEF")));
    }

    // Points the controller at a file that does not exist in the temporary folder.
    DXFeedParameterController::setMachineIdPathForTesting(dir.filePath(QStringLiteral("missing")));
    // Without a machine id the parameter is left out (the real files may exist: only check
    // when they do not answer).
    if (DXFeedParameterController::computerIdentifier().isEmpty()) {
        // With no readable machine id, the ID entry is left out rather than sent empty.
        EXPECT_FALSE(keysOf(controller.feedParametersForUpdater(nullptr, true)).contains(QStringLiteral("ID")));
    }
}

// Without the profile, the table starts with appName, appVersion and lang and has no Qt version,
// ID or hardware entries.
TEST_F(FeedParameterTest, WithoutTheProfileOnlyTheApplicationIsDescribed) {
    // The first language in the list, "de", becomes the lang value.
    defaults().setObject(QStringList{QStringLiteral("de"), QStringLiteral("en")}, QStringLiteral("AppleLanguages"));
    const QVariantList parameters = controller.feedParametersForUpdater(nullptr, false);
    EXPECT_EQ(keysOf(parameters),
              (QStringList{"appName", "appVersion", "lang", "versionString", "locale", "feedtype"}));
    EXPECT_EQ(DXFeedParameterController::dictFromArray(parameters, QStringLiteral("key"), QStringLiteral("lang"))
                  .value(QStringLiteral("value")),
              QVariant(QStringLiteral("de")));
    // appVersion carries the bundle version, while versionString carries the short version string.
    EXPECT_EQ(DXFeedParameterController::dictFromArray(parameters, QStringLiteral("key"), QStringLiteral("appVersion"))
                  .value(QStringLiteral("value")),
              QVariant(InfoPlist::bundleVersion()));
}

TEST_F(FeedParameterTest, MissingHardwareReportLeavesTheHardwareOut) {
    // An empty optional stands for a profiler that gave no report; the hardware and graphics
    // entries are then left out.
    DXFeedParameterController::setSystemProfileProviderForTesting([] { return std::optional<QVariantList>(); });
    const QStringList keys = keysOf(controller.feedParametersForUpdater(nullptr, true));
    // Only the first four keys are pinned, since an ID entry may follow depending on the machine
    // id.
    EXPECT_EQ(keys.mid(0, 4), (QStringList{"versionString", "locale", "feedtype", "qtVersion"}));
    EXPECT_FALSE(keys.contains(QStringLiteral("totalCores")));
    EXPECT_FALSE(keys.contains(QStringLiteral("gpu0Model")));
}

TEST_F(FeedParameterTest, FeedTypeFollowsTheBetaDefault) {
    // Beta and seeding builds report their own feed type regardless of the default, so the check
    // only means something on a final build.
    if (DXFeedParameterController::buildFeedType() != DXFeedTypeFinal) {
        GTEST_SKIP() << "a beta or seeding build always asks for its own feed";
    }
    QVariantMap type = controller.feedTypeDescription();
    // Feed type 1 means final release; with the beta default set it becomes 2, beta release.
    EXPECT_EQ(type.value(QStringLiteral("value")).toInt(), 1);
    EXPECT_EQ(type.value(QStringLiteral("displayValue")).toString(), QStringLiteral("Final release"));
    // feedTypeDescription reads the default on each call, so the second call sees the new value
    // without a new controller.
    defaults().setBool(true, DXSoftwareUpdateBetaVersionKey);
    type = controller.feedTypeDescription();
    EXPECT_EQ(type.value(QStringLiteral("key")).toString(), QStringLiteral("feedtype"));
    EXPECT_EQ(type.value(QStringLiteral("displayKey")).toString(), QStringLiteral("Application Type"));
    EXPECT_EQ(type.value(QStringLiteral("value")).toInt(), 2);
    EXPECT_EQ(type.value(QStringLiteral("displayValue")).toString(), QStringLiteral("Beta release"));
}

// Two maps share "k" = 2; the one with "n" = "b" comes first and is the one returned.
TEST(FeedParameterHelpers, DictFromArrayFindsTheFirstMatch) {
    const QVariantList array{QVariantMap{{"k", 1}, {"n", "a"}}, QVariantMap{{"k", 2}, {"n", "b"}},
                             QVariantMap{{"k", 2}, {"n", "c"}}};
    EXPECT_EQ(DXFeedParameterController::dictFromArray(array, "k", 2).value("n").toString(), QStringLiteral("b"));
    EXPECT_TRUE(DXFeedParameterController::dictFromArray(array, "k", 3).isEmpty());
    // A QVariant() needle against maps without the key gives an empty map, so dictFromArray must
    // skip maps lacking the key rather than compare the default-constructed value, which would
    // match.
    EXPECT_TRUE(DXFeedParameterController::dictFromArray(array, "missing", QVariant()).isEmpty());
    // The four field names come back in this order from a default-constructed controller.
    EXPECT_EQ(DXFeedParameterController().profileDictKeys(),
              (QStringList{"key", "displayKey", "value", "displayValue"}));
}
