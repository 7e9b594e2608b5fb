// The effect preset stores: factory lists from the resources, user presets in the user
// defaults (written at every change, so a crash loses nothing), the fallback to the default
// preset, the LIKE name check, and exported settings as python's plistlib reads them.
#include "FWTColorCorrectionPreset.h"
#include "FWTPresetController.h"
#include "FWTPresets.h"
#include "FWTTiltShiftPreset.h"

#include "NotificationCenter.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Collects each preset's name in list order, so comparing against a QStringList checks both the
// order and the content; an empty preset list gives an empty QStringList.
QStringList names(const QList<FWTPresets::PresetPtr>& presets) {
    QStringList list;
    for (const auto& p : presets)
        list << p->name();
    return list;
}

// Every test starts with no user presets of either kind, so presets saved by one test never show
// up in the next.
class PresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored keys must go before loadPresets() below; the other way round, tilt would load
        // the user presets left behind by an earlier test.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("FWTTiltShiftUserPresets"));
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("FWTColorCorrectionUserPresets"));
        tilt.loadPresets();
    }
    // The values a tilt-shift panel would hand to the controller: eight settings, with the two
    // vectors as bracketed strings, plus the custom preset identifier, which gives the nine keys
    // the export test counts.
    QVariantMap settings{{FWTTiltShiftSaturationKey, 1.5},
                         {FWTTiltShiftBrightnessKey, 0.1},
                         {FWTTiltShiftContrastKey, 1.2},
                         {FWTTiltShiftIntensityKey, 0.4},
                         {FWTTiltShiftRadiusKey, 5.0},
                         {FWTTiltShiftBlurDistanceKey, 1.5},
                         {FWTTiltShiftVectorOneKey, QStringLiteral("[0.1 0.2]")},
                         {FWTTiltShiftVectorTwoKey, QStringLiteral("[0.9 0.8]")},
                         {FWTPresetIDKey, FWTTiltShiftCustomPresetID}};
    FWTTiltShiftPresets tilt;
};

// Factory presets come back sorted by name ascending, and passing false reverses the order; the
// user list is empty because the fixture cleared the stored keys.
TEST_F(PresetsTest, FactoryListsAreSortedByNameAndHaveTheirDefault) {
    EXPECT_EQ(names(tilt.factoryPresets()), (QStringList{"Default", "Dream", "Miniature", "Strong"}));
    ASSERT_TRUE(tilt.defaultPreset());
    EXPECT_EQ(tilt.defaultPreset()->identifier(), FWTTiltShiftDefaultPresetID);
    EXPECT_EQ(names(tilt.sortedFactoryPresetsAscending(false)),
              (QStringList{"Strong", "Miniature", "Dream", "Default"}));
    FWTColorCorrectionPresets colour;
    colour.loadPresets();
    ASSERT_TRUE(colour.defaultPreset());
    EXPECT_EQ(colour.defaultPreset()->objectForKey(FWTColorCorrectionGammaKey).toDouble(), 1.0);
    EXPECT_TRUE(tilt.userPresets().isEmpty());
}

// With the radius removed, a lookup without fallback returns an invalid QVariant, while a lookup
// with fallback takes the default preset's radius; a key the preset has is returned as stored
// either way.
TEST_F(PresetsTest, MissingValuesFallBackToTheDefaultPresetOnlyWhenAsked) {
    QVariantMap lacking = settings;
    lacking.remove(FWTTiltShiftRadiusKey);
    const FWTPresets::PresetPtr preset = tilt.makePreset(lacking);
    EXPECT_FALSE(tilt.valueForKey(FWTTiltShiftRadiusKey, preset, false).isValid());
    EXPECT_EQ(tilt.valueForKey(FWTTiltShiftRadiusKey, preset, true),
              tilt.defaultPreset()->objectForKey(FWTTiltShiftRadiusKey));
    EXPECT_EQ(tilt.valueForKey(FWTTiltShiftSaturationKey, preset, true).toDouble(), 1.5);
    // Keys of another kind do not stick to a preset.
    preset->setObject(2.0, FWTColorCorrectionGammaKey);
    // The gamma key belongs to colour correction, so setting it on a tilt-shift preset leaves no
    // trace in the preset's dictionary.
    EXPECT_FALSE(preset->dictionaryRepresentation().contains(FWTColorCorrectionGammaKey));
}

TEST_F(PresetsTest, NameCheckIsACaseSensitiveLikeOverUserPresetsOnly) {
    // The controller gets the current settings through this callback when it saves, not when it is
    // constructed.
    FWTPresetController controller(&tilt, [this] { return settings; });
    ASSERT_TRUE(controller.savePreset(QStringLiteral("Soft"), QStringLiteral("gentle")));
    struct Case {
        const char* typed;
        FWTPresetController::NameState expected;
    } cases[] = {
        {"", FWTPresetController::NameState::Empty},
        {"Soft", FWTPresetController::NameState::Taken},
        {"soft", FWTPresetController::NameState::Free},
        {"S*", FWTPresetController::NameState::Taken},
        {"So?t", FWTPresetController::NameState::Taken},
        {"So.t", FWTPresetController::NameState::Free},    // only * and ? are wildcards
        {"Default", FWTPresetController::NameState::Free}, // factory names do not block
    };
    // "S*" and "So?t" both match "Soft" and report Taken, while "So.t" stays Free because a dot is
    // matched literally.
    for (const Case& c : cases)
        EXPECT_EQ(controller.checkName(QString::fromUtf8(c.typed)), c.expected) << c.typed;
    // A duplicate name is refused, even with a different comment, and the list still holds only
    // the first "Soft".
    EXPECT_FALSE(controller.savePreset(QStringLiteral("Soft"), QString()));
    EXPECT_EQ(tilt.userPresets().size(), 1);
}

TEST_F(PresetsTest, SaveRenameAndDeleteAreStoredAtOnceAndAnnounced) {
    // Expected to reach 4: two saves, one rename and one delete; the two refused renames below
    // announce nothing.
    int announcements = 0;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(&observer,
                                                              FWTPresetControllerPresetsDidChangeNotification, nullptr,
                                                              [&](const platform::Notification&) { ++announcements; });
    FWTPresetController controller(&tilt, [this] { return settings; });
    ASSERT_TRUE(controller.savePreset(QStringLiteral("Beta"), QStringLiteral("b")));
    ASSERT_TRUE(controller.savePreset(QStringLiteral("Alpha"), QStringLiteral("a")));
    EXPECT_EQ(names(tilt.userPresets()), (QStringList{"Alpha", "Beta"}));
    auto stored = [] {
        QStringList list;
        for (const QVariant& v : platform::UserDefaults::standardUserDefaults().arrayForKey("FWTTiltShiftUserPresets"))
            list << v.toMap().value(FWTPresetNameKey).toString();
        return list;
    };
    EXPECT_EQ(stored(), (QStringList{"Alpha", "Beta"}));
    // Index 0 is "Alpha" because the user list is kept sorted; after the rename to "Gamma" the
    // list re-sorts, so the stored order becomes Beta, Gamma.
    ASSERT_TRUE(controller.renamePreset(0, QStringLiteral("Gamma"), QStringLiteral("g")));
    EXPECT_EQ(stored(), (QStringList{"Beta", "Gamma"}));
    // An empty name is refused, and so is index 7, which is past the end of a two-item list.
    EXPECT_FALSE(controller.renamePreset(0, QString(), QString()));
    EXPECT_FALSE(controller.renamePreset(7, QStringLiteral("X"), QString()));
    // Index 1 is now "Gamma", so only "Beta" stays stored.
    ASSERT_TRUE(controller.deletePreset(1));
    EXPECT_EQ(stored(), (QStringList{"Beta"}));
    EXPECT_EQ(announcements, 4);
    // The saved preset carries the panel's identifier, name and comment beside the values.
    const QVariantMap beta = tilt.userPresets().first()->dictionaryRepresentation();
    EXPECT_EQ(beta.value(FWTPresetIDKey).toString(), FWTTiltShiftCustomPresetID);
    EXPECT_EQ(beta.value(FWTPresetCommentKey).toString(), QStringLiteral("b"));
    EXPECT_EQ(beta.value(FWTTiltShiftVectorTwoKey).toString(), QStringLiteral("[0.9 0.8]"));
    // The observer goes before `observer` and `announcements` leave scope, so a later notification
    // cannot reach a lambda holding a dangling reference.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(PresetsTest, NoSettingsSaveAndExportNothing) {
    // A callback that returns no settings leaves nothing to save or export.
    FWTPresetController controller(&tilt, [] { return QVariantMap(); });
    EXPECT_FALSE(controller.savePreset(QStringLiteral("Empty"), QString()));
    QTemporaryDir dir;
    EXPECT_FALSE(controller.exportSettings(dir.filePath("none.plist")));
    // A refused export does not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.plist")));
    EXPECT_TRUE(tilt.userPresets().isEmpty());
}

using PresetsDeathTest = PresetsTest;

// The program dies right after saving a preset, before any window closes: the preset is on
// disk all the same.
TEST_F(PresetsDeathTest, ACrashAfterSavingLosesNothing) {
    // Forked without exec, so that the child shares this test's private home.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child process saves and then aborts without any cleanup, so only what the save itself
    // wrote to storage can survive.
    EXPECT_EXIT(
        {
            FWTTiltShiftPresets store;
            store.loadPresets();
            FWTPresetController controller(&store, [this] { return settings; });
            controller.savePreset(QStringLiteral("Survivor"), QStringLiteral("kept"));
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // The parent's user-defaults object is rebuilt, so the store below reads what the child wrote
    // rather than the parent's copy, which never held "Survivor".
    platform::UserDefaults::resetStandardUserDefaultsForTesting();
    FWTTiltShiftPresets reopened;
    reopened.loadPresets();
    ASSERT_EQ(names(reopened.userPresets()), (QStringList{"Survivor"}));
    EXPECT_EQ(reopened.userPresets().first()->comment(), QStringLiteral("kept"));
}

// Exported settings as an independent reader sees them: the eight values and the panel's
// identifier, no name or comment.
TEST_F(PresetsTest, ExportedSettingsAreReadByPlistlib) {
    FWTPresetController controller(&tilt, [this] { return settings; });
    const QString path = platform::testing::artifactsDir(QStringLiteral("effects")) + "/exported-tilt-shift.plist";
    ASSERT_TRUE(controller.exportSettings(path));
    QProcess python;
    // python3 loads the plist with plistlib and prints it as JSON on stdout, so the check does not
    // depend on this program's own plist reader.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import plistlib, sys, json; print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))"),
         path});
    // The wait is bounded at 30 seconds; a missing or hung interpreter fails here with the message
    // given.
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 is needed to check exported settings";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // If the output is not valid JSON, the object is empty and the key count below fails.
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // Nine keys: the eight value keys checked in the loop below plus the preset identifier.
    EXPECT_EQ(read.keys().size(), 9);
    for (const QString& key : FWTTiltShiftPreset().valueKeys())
        EXPECT_TRUE(read.contains(key)) << key.toStdString();
    EXPECT_EQ(read.value(FWTPresetIDKey).toString(), FWTTiltShiftCustomPresetID);
    EXPECT_FALSE(read.contains(FWTPresetNameKey));
    EXPECT_FALSE(read.contains(FWTPresetCommentKey));
    EXPECT_DOUBLE_EQ(read.value(FWTTiltShiftSaturationKey).toDouble(), 1.5);
    EXPECT_EQ(read.value(FWTTiltShiftVectorOneKey).toString(), QStringLiteral("[0.1 0.2]"));
}

// Bad user-defaults content (not an array, entries that are not dictionaries) gives an
// empty or partial user list, never a crash.
TEST_F(PresetsTest, MalformedUserDefaultsAreSkipped) {
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    // A string where an array belongs is ignored as a whole.
    defaults.setObject(QStringLiteral("not a list"), QStringLiteral("FWTTiltShiftUserPresets"));
    tilt.loadPresets();
    EXPECT_TRUE(tilt.userPresets().isEmpty());
    // In an array holding the number 3 and one dictionary, only the dictionary becomes a preset.
    defaults.setObject(QVariantList{3, QVariantMap{{FWTPresetNameKey, QStringLiteral("Only")}}},
                       QStringLiteral("FWTTiltShiftUserPresets"));
    tilt.loadPresets();
    EXPECT_EQ(names(tilt.userPresets()), (QStringList{"Only"}));
}

} // namespace
