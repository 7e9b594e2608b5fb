/*
 * Checks the pixel-aspect-ratio settings: the shared device and movie lists with their built-in
 * automatic and custom entries, ratios derived from a setting's stored width and height, lookups
 * by ID and name, behaviour without the resource file, and the value transformers that map a
 * setting ID to its name or to whether it is the custom one. Most tests read the resource through
 * the shared lists or a default-constructed transformer, while the missing-file tests pass a path
 * explicitly.
 */
#include "FWTPASPSettingIDToNameTransformer.h"
#include "FWTPASPSettings.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

// The device list begins with the automatic entry and the movie list ends with the custom one.
// Neither list offers the other's built-in entry, and the shared movie list is the same object on
// every call.
TEST(FWTPASPSettings, SharedListsHaveTheirBuiltInEntryAtTheirEnd) {
    const auto& device = FWTPASPSettings::sharedDevicePASPSettings().pixelAspectRatioSettings();
    const auto& movie = FWTPASPSettings::sharedMoviePASPSettings().pixelAspectRatioSettings();
    ASSERT_FALSE(device.isEmpty());
    ASSERT_FALSE(movie.isEmpty());
    EXPECT_EQ(device.first().settingID(), FWTPASPAutomaticID);
    EXPECT_EQ(movie.last().settingID(), FWTPASPCustomID);
    EXPECT_FALSE(FWTPASPSettings::sharedDevicePASPSettings().pixelAspectRatioSettingForID(FWTPASPCustomID));
    EXPECT_FALSE(FWTPASPSettings::sharedMoviePASPSettings().pixelAspectRatioSettingForID(FWTPASPAutomaticID));
    EXPECT_EQ(&FWTPASPSettings::sharedMoviePASPSettings(), &FWTPASPSettings::sharedMoviePASPSettings());
}

// A setting's ratio is width over height from its PixelAspectRatio sub-dictionary. A zero or
// negative part gives -1, and so do the built-in entries, which also report -1 for width and
// height.
TEST(FWTPASPSettings, RatiosOfSettings) {
    struct Case {
        QVariantMap dict;
        qint64 width, height;
        double ratio;
    };
    auto shape = [](qint64 w, qint64 h) {
        return QVariantMap{
            {"PixelAspectRatio", QVariantMap{{"PixelAspectRatioWidth", w}, {"PixelAspectRatioHeight", h}}}};
    };
    // For example, 40:33 gives about 1.2121, while 4:0 and -4:3 both give -1 instead of a
    // quotient.
    const Case cases[] = {
        {shape(10, 11), 10, 11, 10.0 / 11.0},
        {shape(40, 33), 40, 33, 40.0 / 33.0},
        {shape(4, 0), 4, 0, -1.0},
        {shape(-4, 3), -4, 3, -1.0},
        {FWTPASPSettings::automaticEntry(), -1, -1, -1.0},
        {FWTPASPSettings::customEntry(), -1, -1, -1.0},
    };
    for (const auto& c : cases) {
        const FWTPASPSetting s(c.dict);
        EXPECT_EQ(s.pixelWidth(), c.width);
        EXPECT_EQ(s.pixelHeight(), c.height);
        EXPECT_DOUBLE_EQ(s.pixelAspectRatio(), c.ratio);
    }
}

// NTSC 4:3 is found by ID, and the same object is found again by its name; unknown or empty IDs
// and names find nothing.
TEST(FWTPASPSettings, LookupsByIDAndName) {
    const FWTPASPSettings& movie = FWTPASPSettings::sharedMoviePASPSettings();
    const FWTPASPSetting* ntsc = movie.pixelAspectRatioSettingForID("com.draxo.Framewright.PASP.NTSC4x3");
    ASSERT_TRUE(ntsc);
    EXPECT_NEAR(ntsc->pixelAspectRatio(), 0.909090909, 1e-9);
    EXPECT_EQ(movie.pixelAspectRatioSettingForName(ntsc->name()), ntsc);
    EXPECT_FALSE(movie.pixelAspectRatioSettingForID("no.such.setting"));
    EXPECT_FALSE(movie.pixelAspectRatioSettingForID(QString()));
    EXPECT_FALSE(movie.pixelAspectRatioSettingForName(QString()));

    // value() reports through its flag whether the setting has the key; it has no "Colour" key, so
    // the flag turns false.
    bool known = true;
    EXPECT_EQ(ntsc->value("ID", &known).toString(), "com.draxo.Framewright.PASP.NTSC4x3");
    EXPECT_TRUE(known);
    ntsc->value("Colour", &known);
    EXPECT_FALSE(known);
    // A null variant yields no setting, and convertToPASPSettingsArray skips the integer 5 among
    // the maps, keeping 2.
    EXPECT_FALSE(FWTPASPSetting::PASPSettingWithPASPDict(QVariant()));
    EXPECT_EQ(
        FWTPASPSettings::convertToPASPSettingsArray({QVariantMap{{"ID", "a"}}, 5, QVariantMap{{"ID", "b"}}}).size(), 2);
}

// With the resource file missing, both lists are empty and the transformer has no names, so even
// the custom ID transforms to an invalid value rather than to a name.
TEST(FWTPASPSettings, WithoutTheResourceListsAndNamesAreEmpty) {
    const QString missing = platform::testing::temporaryHome() + "/nowhere/PixelAspectRatioSettings.plist";
    EXPECT_TRUE(FWTPASPSettings::loadMoviePixelAspectRatioSettings(missing).pixelAspectRatioSettings().isEmpty());
    EXPECT_TRUE(FWTPASPSettings::loadDevicePixelAspectRatioSettings(missing).pixelAspectRatioSettings().isEmpty());
    const FWTPASPSettingIDToNameTransformer transformer(missing);
    EXPECT_FALSE(transformer.transformedValue("com.draxo.Framewright.PASP.Custom").isValid());
    EXPECT_TRUE(transformer.nameDict().isEmpty());
}

// With the resource loaded, known IDs map to their names, an ID absent from the file maps to
// "Unknown", and a null input stays invalid.
TEST(FWTPASPSettingIDToNameTransformer, NamesAndTheUnknownFallback) {
    const FWTPASPSettingIDToNameTransformer transformer;
    EXPECT_EQ(transformer.transformedValue("com.draxo.Framewright.PASP.NTSC4x3").toString(), "NTSC 4:3 (10:11)");
    EXPECT_EQ(transformer.transformedValue(FWTPASPCustomID).toString(), "Custom");
    EXPECT_EQ(transformer.transformedValue(FWTPASPAutomaticID).toString(), "Automatic");
    EXPECT_EQ(transformer.transformedValue("com.example.not.in.the.file").toString(), "Unknown");
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
}

// registerTransformers makes the transformers reachable both under their name constants and under
// the class name; the movie-preset views use the class name for their summary. The custom-ID test
// returns false for any other ID and for a null value.
TEST(FWTPASPSettingIDToNameTransformer, RegistrationByNameAndClassName) {
    FWTPASPSettingIDToNameTransformer::registerTransformers();
    auto isCustom = platform::ValueTransformer::valueTransformer(FWTPASPIDIsCustomTransformerName);
    ASSERT_TRUE(isCustom);
    EXPECT_EQ(isCustom->transformedValue(FWTPASPCustomID), true);
    EXPECT_EQ(isCustom->transformedValue("com.draxo.Framewright.PASP.Square"), false);
    EXPECT_EQ(isCustom->transformedValue(QVariant()), false);
    auto byClass = platform::ValueTransformer::valueTransformer("FWTPASPSettingIDToNameTransformer");
    ASSERT_TRUE(byClass);
    EXPECT_EQ(byClass->transformedValue(FWTPASPCustomID).toString(), "Custom");
    ASSERT_TRUE(platform::ValueTransformer::valueTransformer(FWTPASPIDToNameTransformerName));
}
