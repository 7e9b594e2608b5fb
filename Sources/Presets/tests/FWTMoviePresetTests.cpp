/*
 * Tests the movie preset's validators, its start offset in frames and as time code, the pixel
 * aspect ratio derived from its setting, and how it behaves as a dictionary. A table runs each
 * validator on one value against a fresh valid preset, then checks the error code, its text, and
 * the texts stored under the field's error key and the main "Error" key. Further tests follow the
 * rules the validators keep when an error is passed in or left out. Others check how changing the
 * frame rate, the time unit or the setting ID rewrites other entries.
 */
#include "FWTMoviePreset.h"

#include "KeyPathObserver.h"

#include <gtest/gtest.h>

namespace {

using platform::Error;

// A complete, valid preset in time-code units.
QVariantMap validDict() {
    return {{"Width", 640},
            {"Height", 480},
            {"FrameRate", 25},
            {"PixelAspectRatioSettingID", "com.draxo.Framewright.PASP.Square"},
            {"StartTimeCode", "00:00:00:00"},
            {"StartFrameOffset", 0},
            {"ExportSettingID", "e"},
            {"PreviewSettingID", "p"}};
}

using Validator = bool (FWTMoviePreset::*)(QVariant*, Error*);

// Describes one validator call: the value handed in, whether the preset is in edit mode, and the
// expected code, the text and the key the text is stored under.
struct ValidationCase {
    const char* name;
    Validator validator;
    QVariant value; // invalid = nil
    bool editMode;
    qint64 code; // 0 = no error
    const char* text;
    const char* errorKey;
};

const auto validateRatio = qOverload<QVariant*, Error*>(&FWTMoviePreset::validatePixelAspectRatio);

// Zero and negative sizes share a code, and a text width gets the same code as zero. A missing
// value is an error except in edit mode, and an unknown export ID still passes. The time-code and
// frame-offset errors all share one code but differ in text.
const ValidationCase kValidationCases[] = {
    {"height zero", &FWTMoviePreset::validateHeight, 0, false, 1000000, "Height cannot be negative or zero.",
     "HeightError"},
    {"height negative", &FWTMoviePreset::validateHeight, -3, false, 1000000, "Height cannot be negative or zero.",
     "HeightError"},
    {"height maximum", &FWTMoviePreset::validateHeight, 8193, false, 1000001, "Height cannot be greater than 8192.",
     "HeightError"},
    {"height missing", &FWTMoviePreset::validateHeight, {}, false, 1000002, "Please provide a height.", "HeightError"},
    {"height missing in edit mode", &FWTMoviePreset::validateHeight, {}, true, 0, "", "HeightError"},
    {"height fine", &FWTMoviePreset::validateHeight, 8192, false, 0, "", "HeightError"},
    {"width zero", &FWTMoviePreset::validateWidth, 0, false, 1000003, "Width cannot be negative or zero.",
     "WidthError"},
    {"width minus five", &FWTMoviePreset::validateWidth, -5, false, 1000003, "Width cannot be negative or zero.",
     "WidthError"},
    {"width text", &FWTMoviePreset::validateWidth, "abc", false, 1000003, "Width cannot be negative or zero.",
     "WidthError"},
    {"width maximum", &FWTMoviePreset::validateWidth, 10000, false, 1000004, "Width cannot be greater than 8192.",
     "WidthError"},
    {"width missing", &FWTMoviePreset::validateWidth, {}, false, 1000005, "Please provide a width.", "WidthError"},
    {"width missing in edit mode", &FWTMoviePreset::validateWidth, {}, true, 0, "", "WidthError"},
    {"frame rate zero", &FWTMoviePreset::validateFrameRate, 0, false, 1000009, "Frame rate cannot be negative or zero.",
     "FrameRateError"},
    {"frame rate maximum", &FWTMoviePreset::validateFrameRate, 121, false, 1000010,
     "Frame rate cannot be greater than 120.", "FrameRateError"},
    {"frame rate missing",
     &FWTMoviePreset::validateFrameRate,
     {},
     false,
     1000011,
     "Please provide a frame rate.",
     "FrameRateError"},
    {"setting missing",
     &FWTMoviePreset::validatePixelAspectRatioSettingID,
     {},
     false,
     1000008,
     "Please choose a pixel aspect ratio setting.",
     "PixelAspectRatioError"},
    {"setting named", &FWTMoviePreset::validatePixelAspectRatioSettingID, "com.draxo.Framewright.PASP.PAL4x3", false, 0,
     "", "PixelAspectRatioError"},
    {"export missing",
     &FWTMoviePreset::validateExportSettingID,
     {},
     false,
     1000012,
     "Please select an export setting.",
     "ExportSettingIDError"},
    {"export unknown id", &FWTMoviePreset::validateExportSettingID, "no.such.setting", false, 0, "",
     "ExportSettingIDError"},
    {"preview missing",
     &FWTMoviePreset::validatePreviewSettingID,
     {},
     false,
     1000013,
     "Please select a preview setting.",
     "PreviewSettingIDError"},
    {"preview missing in edit mode",
     &FWTMoviePreset::validatePreviewSettingID,
     {},
     true,
     0,
     "",
     "PreviewSettingIDError"},
    {"time code unparsable", &FWTMoviePreset::validateStartTimeCode, "00:0a", false, 1000014,
     "Character not allowed (a)", "StartOffsetError"},
    {"time code out of range", &FWTMoviePreset::validateStartTimeCode, "00:60:00:00", false, 1000014,
     "Not the right format HH:MM:SS:FF", "StartOffsetError"},
    {"time code missing",
     &FWTMoviePreset::validateStartTimeCode,
     {},
     false,
     1000015,
     "Please provide a start time code.",
     "StartOffsetError"},
    {"time code fine", &FWTMoviePreset::validateStartTimeCode, "01:00:00:00", false, 0, "", "StartOffsetError"},
    {"frame offset unparsable", &FWTMoviePreset::validateStartFrameOffset, "12.5x", false, 1000014,
     "Please enter a whole number of 0 or more.", "StartOffsetError"},
    {"frame offset negative", &FWTMoviePreset::validateStartFrameOffset, "-1", false, 1000014,
     "Please enter a whole number of 0 or more.", "StartOffsetError"},
    {"frame offset missing",
     &FWTMoviePreset::validateStartFrameOffset,
     {},
     false,
     1000016,
     "Please provide a start frame offset.",
     "StartOffsetError"},
    {"frame offset fine", &FWTMoviePreset::validateStartFrameOffset, "250", false, 0, "", "StartOffsetError"},
};

} // namespace

TEST(FWTMoviePresetValidation, EveryCodeAndItsTextIsRecordedUnderItsKey) {
    for (const auto& c : kValidationCases) {
        SCOPED_TRACE(c.name);
        FWTMoviePreset preset(validDict());
        if (c.editMode) {
            // Edit mode is a plain dictionary entry, and in it the missing-value cases expect no
            // error.
            preset.setObject(true, "PresetInEditMode");
        }
        QVariant value = c.value;
        Error error;
        // Validators return true even when they find an error, which is reported only through the
        // out-parameter and the stored texts.
        EXPECT_TRUE((preset.*c.validator)(&value, &error));
        EXPECT_EQ(error.code(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(error.domain(), "FWTMoviePresetErrorDomain");
            EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.text));
            // The text is stored both under the field's own key and as the main error.
            EXPECT_EQ(preset.objectForKey(c.errorKey).toString(), QString::fromUtf8(c.text));
            EXPECT_EQ(preset.objectForKey("Error").toString(), QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(error.isNull());
            // A passing check leaves no text under either key.
            EXPECT_FALSE(preset.objectForKey(c.errorKey).isValid());
            EXPECT_FALSE(preset.objectForKey("Error").isValid());
        }
    }
}

TEST(FWTMoviePresetValidation, CustomPixelAspectRatio) {
    struct Case {
        QVariant ratio;
        qint64 code;
        const char* text;
    };
    // Zero and negatives share a code, above 4.0 gives another, and nil gets the same code as a
    // missing setting ID.
    const Case cases[] = {
        {0.0, 1000006, "Pixel aspect ratio cannot be negative or zero."},
        {-1.5, 1000006, "Pixel aspect ratio cannot be negative or zero."},
        {4.5, 1000007, "Pixel aspect ratio cannot be greater than 4.0."},
        {{}, 1000008, "Please provide a pixel aspect ratio."},
        {1.2, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QVariantMap d = validDict();
        // Only the custom setting takes its ratio from the user, so the ratio checks apply to it.
        d["PixelAspectRatioSettingID"] = "com.draxo.Framewright.PASP.Custom";
        FWTMoviePreset preset(d);
        QVariant ratio = c.ratio;
        Error error;
        preset.validatePixelAspectRatio(&ratio, &error);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(preset.objectForKey("PixelAspectRatioError").toString(), QString::fromUtf8(c.text));

        // The setting-ID check validates the stored custom ratio.
        if (!platform::isNil(c.ratio)) {
            // The ratio is written straight into the dictionary so the ID check sees it; in the
            // nil case none is stored and the ID check reports it missing.
            preset.dictonaryRepresentation()["PixelAspectRatio"] = c.ratio;
        }
        QVariant id = "com.draxo.Framewright.PASP.Custom";
        Error idError;
        preset.validatePixelAspectRatioSettingID(&id, &idError);
        // Same code as the direct ratio check, so for example 4.5 gives 1000007 both ways.
        EXPECT_EQ(idError.code(), c.code);
        // Any other setting lets every ratio pass.
        Error other;
        // This overload judges the ratio against the setting ID passed in rather than the stored
        // one.
        preset.validatePixelAspectRatio(&ratio, "com.draxo.Framewright.PASP.Square", &other);
        EXPECT_TRUE(other.isNull());
    }
}

TEST(FWTMoviePresetValidation, RecordingRule) {
    FWTMoviePreset preset(validDict());
    QVariant bad = 0;
    Error error;
    preset.validateWidth(&bad, &error);
    ASSERT_TRUE(preset.objectForKey("WidthError").isValid());

    // Without an out-parameter nothing is recorded and the field's error is cleared.
    preset.validateWidth(&bad, nullptr);
    EXPECT_FALSE(preset.objectForKey("WidthError").isValid());
    EXPECT_FALSE(preset.objectForKey("Error").isValid());

    // An error the caller left in the out-parameter counts like one found by the check.
    QVariant good = 100;
    Error left = Error::withDescription("Elsewhere", 9, "left over");
    preset.validateWidth(&good, &left);
    // The caller's error is kept as it was, not replaced by the check's own result.
    EXPECT_EQ(left.code(), 9);
    // Its description becomes the field's stored text.
    EXPECT_EQ(preset.objectForKey("WidthError").toString(), "left over");

    // The main error is the first present field error, in order.
    Error widthError;
    Error heightError;
    preset.validateWidth(&bad, &widthError);
    QVariant noHeight;
    preset.validateHeight(&noHeight, &heightError);
    // Width comes ahead of height in the order, so its text wins even though height failed later.
    EXPECT_EQ(preset.objectForKey("Error").toString(), "Width cannot be negative or zero.");
    Error cleared;
    preset.validateWidth(&good, &cleared);
    // Once the width error is cleared, the next present one, height's, becomes the main error.
    EXPECT_EQ(preset.objectForKey("Error").toString(), "Please provide a height.");

    // A validator that is handed an existing error by the setting-ID check records it.
    QVariant id = "com.draxo.Framewright.PASP.Square";
    Error stale = Error::withDescription("Elsewhere", 1, "stale");
    // The Square setting needs no ratio, yet the error passed in is still stored.
    preset.validatePixelAspectRatioSettingID(&id, &stale);
    EXPECT_EQ(preset.objectForKey("PixelAspectRatioError").toString(), "stale");
}

TEST(FWTMoviePresetValidation, BindingsReachTheValidatorsByKey) {
    FWTMoviePreset preset(validDict());
    QVariant value = -1;
    Error error;
    // validateValue finds validateFrameRate by its key and, like the direct call, returns true
    // while setting the error.
    EXPECT_TRUE(preset.validateValue("FrameRate", value, &error));
    EXPECT_EQ(error.code(), 1000009);
}

TEST(FWTMoviePreset, StartOffsetAndTimeCodeStayInStep) {
    struct Case {
        int rate;
        qint64 frame;
        const char* timeCode;
    };
    // Worked numbers: at 12 fps, 43201 is 12 × 3600 + 1, one hour and one frame; at 25 fps, 1530
    // is 61 × 25 + 5; at 30 fps, 108031 is 30 × 3601 + 1.
    const Case cases[] = {
        {12, 0, "00:00:00:00"},    {12, 11, "00:00:00:11"},     {12, 12, "00:00:01:00"},    {12, 43201, "01:00:00:01"},
        {25, 50, "00:00:02:00"},   {25, 1530, "00:01:01:05"},   {25, 90000, "01:00:00:00"}, {30, 29, "00:00:00:29"},
        {30, 1830, "00:01:01:00"}, {30, 108031, "01:00:01:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " fps, frame " << c.frame);
        FWTMoviePreset frames({{"FrameRate", c.rate}, {"IsTimeUnitFrames", true}});
        // In frame mode the text is read as a frame number and the time code is derived from it.
        frames.setStartOffset(QString::number(c.frame));
        EXPECT_EQ(frames.objectForKey("StartFrameOffset").toLongLong(), c.frame);
        EXPECT_EQ(frames.objectForKey("StartTimeCode").toString(), c.timeCode);
        EXPECT_EQ(frames.startOffset().toString(), QString::number(c.frame));

        FWTMoviePreset timeCodes({{"FrameRate", c.rate}, {"IsTimeUnitFrames", false}});
        // Setting "startOffset" by key reaches the same setter, and in time-code mode it parses
        // the text as a time code.
        timeCodes.setValue("startOffset", c.timeCode);
        EXPECT_EQ(timeCodes.objectForKey("StartFrameOffset").toLongLong(), c.frame);
        EXPECT_EQ(timeCodes.value("startOffset").toString(), c.timeCode);
    }
}

TEST(FWTMoviePreset, StartOffsetEdges) {
    FWTMoviePreset noRate({{"IsTimeUnitFrames", true}});
    noRate.setStartOffset("50");
    // Without a frame rate the frame offset still sets a time code, which comes out as all zeros.
    EXPECT_EQ(noRate.objectForKey("StartTimeCode").toString(), "00:00:00:00");

    FWTMoviePreset timeCodes({{"FrameRate", 25}});
    timeCodes.setStartOffset("00:0a");
    // Text the parser rejects leaves a frame offset of 0.
    EXPECT_EQ(timeCodes.objectForKey("StartFrameOffset").toLongLong(), 0);
    timeCodes.setStartOffset("99:99:99:99"); // clamped field by field
    // Minutes and seconds clamp to 59 and frames to rate - 1, giving 99:59:59:24 at 25 fps.
    EXPECT_EQ(timeCodes.objectForKey("StartFrameOffset").toLongLong(), 25 * (99 * 3600 + 59 * 60 + 59) + 24);

    // A new frame rate carries the start along: the frame number follows the time code.
    FWTMoviePreset rateChange({{"FrameRate", 25}, {"StartTimeCode", "00:00:02:00"}});
    rateChange.setValue("FrameRate", 30);
    // Two seconds at 30 fps is frame 60, so the time code is kept and the frame number recomputed.
    EXPECT_EQ(rateChange.objectForKey("StartFrameOffset").toLongLong(), 60);
    rateChange.setValue("FrameRate", QVariant());
    EXPECT_FALSE(rateChange.objectForKey("FrameRate").isValid());
    // Setting the rate to nil removes the key and resets the frame offset to 0.
    EXPECT_EQ(rateChange.objectForKey("StartFrameOffset").toLongLong(), 0);
}

TEST(FWTMoviePreset, SwitchingTheTimeUnitKeepsThePositionAndRefreshesTheError) {
    FWTMoviePreset preset({{"FrameRate", 25}, {"StartTimeCode", "00:00:04:00"}, {"StartOffsetError", "old"}});
    preset.setIsFrameBased(true);
    EXPECT_TRUE(preset.isFrameBased());
    // 4 s × 25 fps gives 100 frames.
    EXPECT_EQ(preset.objectForKey("StartFrameOffset").toLongLong(), 100);
    EXPECT_EQ(preset.objectForKey("StartTimeCode").toString(), "00:00:04:00");
    EXPECT_EQ(preset.startOffset().toString(), "100");
    // The old offset error is dropped when the unit changes.
    EXPECT_FALSE(preset.objectForKey("StartOffsetError").isValid());
    preset.setIsFrameBased(false);
    // Switching back shows the same position as a time code again.
    EXPECT_EQ(preset.startOffset().toString(), "00:00:04:00");
}

TEST(FWTMoviePreset, PixelAspectRatioFollowsTheSetting) {
    FWTMoviePreset preset;
    // A default preset has no setting and so no ratio.
    EXPECT_FALSE(preset.objectForKey("PixelAspectRatio").isValid());
    int ratioChanges = 0;
    auto handle = platform::observe(&preset, "PixelAspectRatio", platform::ObservingOption::New,
                                    platform::ChangeCallback([&](const platform::Change&) { ++ratioChanges; }));
    preset.setValue("PixelAspectRatioSettingID", "com.draxo.Framewright.PASP.NTSC4x3");
    // The ratio is stored in the dictionary as well as served by key; 10/11 is the expected width
    // over height of that setting.
    EXPECT_NEAR(preset.dictonaryRepresentation().value("PixelAspectRatio").toDouble(), 10.0 / 11.0, 1e-12);
    EXPECT_NEAR(preset.objectForKey("PixelAspectRatio").toDouble(), 10.0 / 11.0, 1e-12);
    // The derived key announces at least one change, and more than one is allowed.
    EXPECT_GE(ratioChanges, 1);

    preset.setObject(1.5, "PixelAspectRatio");
    preset.setObject("com.draxo.Framewright.PASP.Custom", "PixelAspectRatioSettingID");
    // Choosing Custom keeps the ratio already stored instead of deriving one.
    EXPECT_DOUBLE_EQ(preset.objectForKey("PixelAspectRatio").toDouble(), 1.5);

    preset.dictonaryRepresentation()["PixelAspectRatioSettingID"] = "no.such.setting";
    // Written past the setters, an unknown ID yields no ratio, which reads as 0.0.
    EXPECT_EQ(preset.objectForKey("PixelAspectRatio").toDouble(), 0.0);

    preset.removeObjectForKey("PixelAspectRatioSettingID");
    // Removing the setting also removes the derived ratio from the dictionary.
    EXPECT_FALSE(preset.dictonaryRepresentation().contains("PixelAspectRatio"));
}

TEST(FWTMoviePreset, DictionaryBehaviour) {
    // A nil value gives no preset.
    EXPECT_FALSE(FWTMoviePreset::moviePresetWithDictionary(QVariant()));
    auto preset = FWTMoviePreset::moviePresetWithDictionary(validDict());
    ASSERT_TRUE(preset);
    // The dictionary is handed out by reference, not rebuilt on each call.
    EXPECT_EQ(&preset->dictonaryRepresentation(), &preset->dictonaryRepresentation());
    preset->setObject(QVariant(), "Width");
    // setObject with nil leaves the old value in place, while setValue with nil removes the key.
    EXPECT_EQ(preset->objectForKey("Width"), 640);
    preset->setValue("Width", QVariant());
    EXPECT_FALSE(preset->objectForKey("Width").isValid());

    QStringList seen;
    auto handle =
        platform::observe(preset.get(), "Comment", platform::ObservingOption::New,
                          platform::ChangeCallback([&](const platform::Change& c) { seen << c.newValue.toString(); }));
    preset->setValue("Comment", "hello");
    // The observer of Comment sees exactly one change, carrying the new value.
    EXPECT_EQ(seen, QStringList{"hello"});

    auto copy = preset->copy();
    copy->setObject(1, "Height");
    // The copy has its own dictionary, so changing it leaves the original alone.
    EXPECT_EQ(preset->objectForKey("Height"), 480);
    // The description lists entries as "key = value".
    EXPECT_TRUE(preset->description().contains("Comment = hello"));
}
