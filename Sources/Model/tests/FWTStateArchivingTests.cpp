/*
 * Tests state archiving, which copies the Qt properties named in a class's documentStateKeysDict
 * table into a map stored under "Controller Status " plus the class name, and copies them back.
 * Two local panels drive it: one with bool, int and QString properties, and one with the default
 * empty table. Saving goes either into a caller's settings map, where unrelated entries stay, or
 * into the standard user defaults. Restoring sets only the properties whose keys are present. The
 * guarded saves skip an empty table, while saveToDict still writes its entry.
 */
#include "FWTStateArchiving.h"

#include "Object.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// A panel keeping four properties, like the blinking panel.
class FWTBlinkingController : public platform::Object, public FWTStateArchiving {
    Q_OBJECT
    Q_PROPERTY(bool isBlinking MEMBER isBlinking)
    Q_PROPERTY(int blinkingValue MEMBER blinkingValue)
    Q_PROPERTY(bool markPreviewWhenBlinking MEMBER markPreviewWhenBlinking)
    Q_PROPERTY(QString containerViewExpanded MEMBER containerViewExpanded)
public:
    // Maps each stored key to a property name, and the names on the right match the Q_PROPERTY
    // declarations above.
    KeyTable documentStateKeysDict() const override {
        return {{"Blinking Enabled", "isBlinking"},
                {"Blinking Value", "blinkingValue"},
                {"Blinking Mark Preview when blinking", "markPreviewWhenBlinking"},
                {"View Expanded", "containerViewExpanded"}};
    }
    // The defaults differ from what fill sets, so a restored object shows whether each property
    // really came back.
    bool isBlinking = false;
    int blinkingValue = 0;
    bool markPreviewWhenBlinking = false;
    QString containerViewExpanded = "no";
};

// Keeps nothing: the default, empty table.
class FWTPlainPanel : public platform::Object, public FWTStateArchiving {
    Q_OBJECT
};

// Moves every archived property away from its default value.
void fill(FWTBlinkingController& c) {
    c.isBlinking = true;
    c.blinkingValue = 7;
    c.markPreviewWhenBlinking = true;
    c.containerViewExpanded = "yes";
}

} // namespace

TEST(FWTStateArchiving, RoundTripThroughASettingsDictionary) {
    FWTBlinkingController saved;
    fill(saved);
    // Width is an unrelated entry that must survive the save untouched.
    QVariantMap settings{{"Width", 640}};
    saved.saveToDocumentStateDict(settings);

    EXPECT_EQ(saved.stateStorageKey(), "Controller Status FWTBlinkingController");
    const QVariantMap entry = settings.value("Controller Status FWTBlinkingController").toMap();
    // The keys come back in sorted order because QVariantMap keeps its keys sorted, not in the
    // order of the table.
    EXPECT_EQ(entry.keys(), (QStringList{"Blinking Enabled", "Blinking Mark Preview when blinking", "Blinking Value",
                                         "View Expanded"}));
    EXPECT_EQ(settings.value("Width"), 640);

    FWTBlinkingController restored;
    restored.restoreFromDocumentStateDict(settings);
    EXPECT_TRUE(restored.isBlinking);
    EXPECT_EQ(restored.blinkingValue, 7);
    EXPECT_TRUE(restored.markPreviewWhenBlinking);
    EXPECT_EQ(restored.containerViewExpanded, "yes");
}

TEST(FWTStateArchiving, RoundTripThroughUserDefaultsSurvivesARestart) {
    FWTBlinkingController saved;
    fill(saved);
    saved.saveToUserDefaults();
    // Writing to storage and then dropping the in-memory instance makes the restore read what a
    // restarted program would see.
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults().synchronize());
    platform::UserDefaults::resetStandardUserDefaultsForTesting();

    FWTBlinkingController restored;
    restored.restoreFromUserDefaults();
    EXPECT_TRUE(restored.isBlinking);
    EXPECT_EQ(restored.blinkingValue, 7);
    EXPECT_EQ(restored.containerViewExpanded, "yes");
    // Removes the entry so that later runs do not start with this state.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(saved.stateStorageKey());
}

TEST(FWTStateArchiving, PartialOrMissingEntriesLeaveTheOtherPropertiesAlone) {
    FWTBlinkingController c;
    c.blinkingValue = 3;
    c.containerViewExpanded = "kept";
    // An empty map has no entry for the class, so nothing changes.
    c.restoreFromDict(QVariantMap{});
    EXPECT_EQ(c.blinkingValue, 3);

    // An entry holding one key sets only that property and leaves the other three as they were.
    c.restoreFromDict(
        QVariantMap{{"Controller Status FWTBlinkingController", QVariantMap{{"Blinking Enabled", true}}}});
    EXPECT_TRUE(c.isBlinking);
    EXPECT_EQ(c.blinkingValue, 3);
    EXPECT_EQ(c.containerViewExpanded, "kept");
}

TEST(FWTStateArchiving, EmptyTableWritesNothingThroughTheGuardedOperations) {
    FWTPlainPanel panel;
    QVariantMap settings;
    panel.saveToDocumentStateDict(settings);
    // With an empty table, neither the document-state save nor the user-defaults save writes
    // anything.
    panel.saveToUserDefaults();
    EXPECT_TRUE(settings.isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().objectForKey(panel.stateStorageKey()).isValid());

    // saveToDict has no such guard and writes an empty map under the class's key.
    panel.saveToDict(settings);
    ASSERT_TRUE(settings.contains("Controller Status FWTPlainPanel"));
    EXPECT_TRUE(settings.value("Controller Status FWTPlainPanel").toMap().isEmpty());
}

// The second save replaces the whole entry instead of merging into it, so Blinking Enabled reads
// false from the second object although the first saved true.
TEST(FWTStateArchiving, LaterSaveOfTheSameClassReplacesTheEntry) {
    FWTBlinkingController first;
    FWTBlinkingController second;
    fill(first);
    second.blinkingValue = 99;
    QVariantMap settings;
    first.saveToDict(settings);
    second.saveToDict(settings);
    const QVariantMap entry = settings.value(first.stateStorageKey()).toMap();
    EXPECT_EQ(entry.value("Blinking Value"), 99);
    EXPECT_EQ(entry.value("Blinking Enabled"), false);
}

#include "FWTStateArchivingTests.moc"
