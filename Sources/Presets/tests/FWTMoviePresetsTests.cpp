/*
 * Exercises the movie-preset store: the factory list read from MoviePresets.plist, the user
 * presets and enabled flags kept in the standard user defaults, lookups by ID and name, the
 * customized entry that ends the active list, and the loading of export and preview settings
 * files. The fixture removes both preset keys from the defaults before and after every test, so no
 * test sees another's saved data. restart() discards the in-memory defaults object, so a later
 * FWTMoviePresets only finds what was actually written out, as on a fresh launch.
 */
#include "FWTMoviePresets.h"

#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class FWTMoviePresetsTest : public testing::Test {
protected:
    void SetUp() override { clearDefaults(); }
    void TearDown() override { clearDefaults(); }
    // synchronize() follows the removals, so after any restart() no presets saved by an earlier
    // test remain.
    static void clearDefaults() {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.removeObjectForKey(FWTUserMoviePresetsKey);
        d.removeObjectForKey(FWTMovieFactoryPresetsEnabledKey);
        d.synchronize();
    }
    // What a fresh start of the program finds.
    static void restart() { platform::UserDefaults::resetStandardUserDefaultsForTesting(); }
};

} // namespace

// Every factory preset must pass validateValue for each stored key, derive a positive ratio, name
// export and preview settings that the loaded files contain, and carry an ID that no other factory
// preset uses.
TEST_F(FWTMoviePresetsTest, FactoryPresetsLoadAndAreValid) {
    FWTMoviePresets presets;
    ASSERT_GE(presets.factoryPresets().size(), 20);
    // With the defaults cleared there are no user presets, so the full list is exactly the factory
    // list.
    EXPECT_EQ(presets.moviePresets(), presets.factoryPresets());
    EXPECT_FALSE(presets.paspSettings().isEmpty());
    ASSERT_TRUE(presets.exportSettings());
    ASSERT_TRUE(presets.previewSettings());

    QSet<QString> ids;
    for (const auto& p : presets.factoryPresets()) {
        SCOPED_TRACE(p->objectForKey("Name").toString().toStdString());
        ids.insert(p->objectForKey("ID").toString());
        // Validation runs on a preset built from the dictionary of p, so it works on that object
        // and not on the one in the factory list.
        FWTMoviePreset copy(p->dictonaryRepresentation());
        for (const char* key : {"Width", "Height", "FrameRate", "PixelAspectRatioSettingID", "StartTimeCode",
                                "ExportSettingID", "PreviewSettingID"}) {
            QVariant v = copy.objectForKey(key);
            platform::Error e;
            copy.validateValue(key, v, &e);
            EXPECT_TRUE(e.isNull()) << key << ": " << e.localizedDescription().toStdString();
        }
        // PixelAspectRatio is not among the keys validated above, yet it must come out positive
        // for each preset.
        EXPECT_GT(copy.objectForKey("PixelAspectRatio").toDouble(), 0.0);
        // The settings a factory preset names are among those the views offer.
        EXPECT_TRUE(presets.exportSettings()->settingForID(copy.objectForKey("ExportSettingID").toString()));
        EXPECT_TRUE(presets.previewSettings()->settingForID(copy.objectForKey("PreviewSettingID").toString()));
    }
    // The set drops repeats, so its size matches the list only when all IDs differ.
    EXPECT_EQ(ids.size(), presets.factoryPresets().size());
    const auto ntsc = presets.moviePresetForName("NTSC 4:3");
    ASSERT_TRUE(ntsc);
    // NTSC 4:3 is expected at 10:11, about 0.90909, within 1e-12.
    EXPECT_NEAR(ntsc->objectForKey("PixelAspectRatio").toDouble(), 10.0 / 11.0, 1e-12);
}

// A second reader, Python's plistlib, parses the same resource. Its first printed line is the
// entry count, and its second is the sorted union of keys over all entries, printed as a Python
// list so each key appears in single quotes.
TEST_F(FWTMoviePresetsTest, AnIndependentReaderAgreesWithTheFactoryList) {
    const QString python = platform::testing::findTool("python3");
    ASSERT_FALSE(python.isEmpty());
    QProcess p;
    p.start(python, {"-c",
                     "import plistlib,sys; l=plistlib.load(open(sys.argv[1],'rb')); "
                     "print(len(l)); print(sorted(set(k for d in l for k in d)))",
                     platform::testing::resourcesDir() + "/MoviePresets.plist"});
    // The interpreter has up to 30000 ms to finish; a timeout fails the test here.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    FWTMoviePresets presets;
    // lines.value() gives an empty string for a missing line, which toInt turns into 0, so a
    // failed run fails this comparison rather than crashing.
    EXPECT_EQ(lines.value(0).toInt(), presets.factoryPresets().size());
    // Each key must occur in at least one entry; the quotes keep 'ID' from matching the end of a
    // longer key such as ExportSettingID.
    for (const char* key : {"'Enabled'", "'ExportSettingID'", "'FrameRate'", "'Height'", "'ID'", "'Name'",
                            "'PixelAspectRatioSettingID'", "'PreviewSettingID'", "'StartTimeCode'", "'Width'"}) {
        EXPECT_TRUE(lines.value(1).contains(key)) << key;
    }
}

// Changes made in one store and saved must come back in a fresh store after restart(): a user
// preset with an extra key, and a factory preset switched off.
TEST_F(FWTMoviePresetsTest, UserPresetsAndEnabledFlagsPersist) {
    QString switchedOff;
    {
        FWTMoviePresets presets;
        const auto first = presets.factoryPresets().first();
        switchedOff = first->objectForKey("Name").toString();
        first->setValue("Enabled", false);
        // WidthError is an extra key beside the preset settings; it is checked below to come back
        // unchanged.
        auto mine = std::make_shared<FWTMoviePreset>(QVariantMap{{"ID", "5C1E3A10-0000-4000-8000-000000000001"},
                                                                 {"Name", "My preset"},
                                                                 {"Enabled", true},
                                                                 {"Editable", true},
                                                                 {"Width", 1024},
                                                                 {"Height", 576},
                                                                 {"FrameRate", 12},
                                                                 {"WidthError", "kept"}});
        // Index countOfMoviePresets() appends the preset after the last entry.
        presets.insertObjectInMoviePresetsAtIndex(mine, presets.countOfMoviePresets());
        // A non-null sender is passed; the nullptr call in a later test shows that nothing is
        // written without one.
        presets.saveMoviePresets(&presets);
    }
    restart();
    FWTMoviePresets reloaded;
    const auto mine = reloaded.moviePresetForID("5C1E3A10-0000-4000-8000-000000000001");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->objectForKey("Width"), 1024);
    EXPECT_EQ(mine->objectForKey("WidthError"), "kept");
    // The user preset keeps its place at the end of the reloaded list.
    EXPECT_EQ(reloaded.moviePresets().last(), mine);
    EXPECT_EQ(reloaded.moviePresetForName(switchedOff)->objectForKey("Enabled"), false);

    // activeMoviePresets leaves out the preset switched off and adds the customized entry at the
    // end.
    const auto active = reloaded.activeMoviePresets();
    EXPECT_FALSE(active.contains(reloaded.moviePresetForName(switchedOff)));
    EXPECT_TRUE(active.contains(mine));
    EXPECT_EQ(active.last()->objectForKey("ID"), "com.draxo.framewright.preset.userdefined");
    EXPECT_EQ(active.last()->objectForKey("Name"), "Customized");
    // One disabled preset leaves and the customized entry joins, so with N presets the active list
    // has N - 1 + 1 = N entries.
    EXPECT_EQ(active.size(), reloaded.countOfMoviePresets());
}

// An insert changes only the in-memory list. The defaults change on an explicit save with a sender
// or with no argument, and at once on a remove.
TEST_F(FWTMoviePresetsTest, RemovingSavesAtOnceInsertingDoesNot) {
    FWTMoviePresets presets;
    auto mine = std::make_shared<FWTMoviePreset>(QVariantMap{{"ID", "mine"}, {"Name", "Mine"}});
    presets.insertObjectInMoviePresetsAtIndex(mine, presets.countOfMoviePresets());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().arrayForKey(FWTUserMoviePresetsKey).isEmpty());
    presets.saveMoviePresets(nullptr); // the pane's action needs a sender
    // Still empty, because the null-sender call wrote nothing.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().arrayForKey(FWTUserMoviePresetsKey).isEmpty());
    presets.saveMoviePresets();
    // The call without an argument writes, and the array holds only the one user preset, not the
    // factory presets.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().arrayForKey(FWTUserMoviePresetsKey).size(), 1);

    presets.removeObjectFromMoviePresetsAtIndex(presets.countOfMoviePresets()); // outside: nothing
    // This removes the user preset, which is the last entry. restart() then shows that the removal
    // already reached storage without a further save.
    presets.removeObjectFromMoviePresetsAtIndex(presets.countOfMoviePresets() - 1);
    restart();
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().arrayForKey(FWTUserMoviePresetsKey).isEmpty());
}

// Even with every preset off, the active list keeps the customized entry, so a pop-up built from
// it is never empty.
TEST_F(FWTMoviePresetsTest, EveryPresetOffLeavesOnlyTheCustomizedEntry) {
    FWTMoviePresets presets;
    for (const auto& p : presets.moviePresets()) {
        p->setValue("Enabled", false);
    }
    const auto active = presets.activeMoviePresets();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first()->objectForKey("ID"), "com.draxo.framewright.preset.userdefined");
}

// Two presets share an ID. Lookup by ID returns the later one in the list, here b at the end over
// a at index 0, and nothing for an ID that no preset has.
TEST_F(FWTMoviePresetsTest, LaterPresetWithTheSameIDWins) {
    FWTMoviePresets presets;
    auto a = std::make_shared<FWTMoviePreset>(QVariantMap{{"ID", "twin"}, {"Name", "A"}});
    auto b = std::make_shared<FWTMoviePreset>(QVariantMap{{"ID", "twin"}, {"Name", "B"}});
    presets.insertObjectInMoviePresetsAtIndex(a, 0);
    presets.insertObjectInMoviePresetsAtIndex(b, presets.countOfMoviePresets());
    EXPECT_EQ(presets.moviePresetForID("twin"), b);
    EXPECT_FALSE(presets.moviePresetForID("none"));
}

// The store is built with an explicit factory path and a null second argument. A missing or
// truncated factory file yields no factory presets, and user entries that are not maps are
// skipped.
TEST_F(FWTMoviePresetsTest, MissingOrDamagedResourcesGiveWhatIsLeft) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    // The stored user list holds one map and the integer 42; only the map becomes a preset, hence
    // a count of 1.
    d.setObject(QVariantList{QVariantMap{{"ID", "u1"}, {"Name", "User one"}}, 42}, FWTUserMoviePresetsKey);
    FWTMoviePresets noFactory(platform::testing::temporaryHome() + "/missing/MoviePresets.plist", nullptr);
    EXPECT_TRUE(noFactory.factoryPresets().isEmpty());
    ASSERT_EQ(noFactory.countOfMoviePresets(), 1);
    EXPECT_EQ(noFactory.objectInMoviePresetsAtIndex(0)->objectForKey("ID"), "u1");

    const QString damaged = platform::testing::temporaryHome() + "/damaged.plist";
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The plist is cut off inside its first dict, so it cannot be parsed.
    f.write("<?xml version=\"1.0\"?><plist><array><dict><key>Name</key>");
    f.close();
    FWTMoviePresets damagedFactory(damaged, nullptr);
    // The damaged factory file adds nothing, so the single entry is the user preset.
    EXPECT_EQ(damagedFactory.countOfMoviePresets(), 1);
}

// The load functions return false on a missing or unparsable file and leave the settings already
// loaded in place; a readable file replaces them.
TEST_F(FWTMoviePresetsTest, UnreadableSettingsFilesKeepWhatWasLoaded) {
    FWTMoviePresets presets;
    ASSERT_TRUE(presets.exportSettings());
    const std::size_t exportCount = presets.exportSettings()->settings().size();
    EXPECT_GT(exportCount, 1u);

    const QString folder = platform::testing::artifactsDir("Presets");
    EXPECT_FALSE(presets.loadExportSettings(folder + "/missing.qecs"));
    QFile damaged(folder + "/damaged.qecs");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file is truncated inside its top-level dict, so it does not parse.
    damaged.write("<?xml version=\"1.0\"?><plist><dict><key>Export Presets</key>");
    damaged.close();
    // The missing file was tried as export settings and the damaged one as preview settings, so
    // both lists are checked to be intact.
    EXPECT_FALSE(presets.loadPreviewSettings(damaged.fileName()));
    ASSERT_TRUE(presets.exportSettings());
    EXPECT_EQ(presets.exportSettings()->settings().size(), exportCount);
    ASSERT_TRUE(presets.previewSettings());
    EXPECT_TRUE(presets.previewSettings()->settingForID("com.draxo.Framewright.Preview.Default"));

    // A readable file replaces what was there.
    EXPECT_TRUE(presets.loadExportSettings(platform::testing::resourcesDir() + "/ExportSettings/Preview.qecs"));
    // Preview.qecs is loaded as the export settings, so both lists now hold the same number of
    // settings.
    EXPECT_EQ(presets.exportSettings()->settings().size(), presets.previewSettings()->settings().size());
}
