/*
 * Tests the time code formatter, which reads text into a signed HH:MM:SS:FF value and writes it
 * back out. Each table row gives the input, whether getObjectValue accepts it, and either the
 * normalized text or the expected error. An accepted value must format back to the same text
 * through stringForObjectValue and must clear the error. A refused one leaves the value invalid
 * and overwrites the error.
 */
#include "FWTTimeCodeFormatter.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool accepted;
    const char* result; // the object value, or the error text
};

// Worked example: "5:6:7:8:9" keeps only the last four fields and gives 06:07:08:09, so extra
// fields on the left are dropped rather than refused.
const ParseCase kCases[] = {
    // Fields fill from the right.
    {"12", true, "00:00:00:12"},
    {"1:12", true, "00:00:01:12"},
    {"1:2:3:4", true, "01:02:03:04"},
    {"5:6:7:8:9", true, "06:07:08:09"},
    {"", true, "00:00:00:00"},
    {":", true, "00:00:00:00"},
    // "-" anywhere makes the time negative.
    {"-5", true, "-00:00:00:05"},
    {"1:-2", true, "-00:00:01:02"},
    {"10:00:00-", true, "-00:10:00:00"},
    // Limits of each field.
    {"255:59:59:99", true, "255:59:59:99"},
    {"256:00:00:00", false, "Not the right format HH:MM:SS:FF"},
    {"00:60:00:00", false, "Not the right format HH:MM:SS:FF"},
    {"00:00:60:00", false, "Not the right format HH:MM:SS:FF"},
    {"00:00:00:100", false, "Not the right format HH:MM:SS:FF"},
    // Digits far beyond a field's width do not wrap round to an accepted value.
    {"4294967296", false, "Not the right format HH:MM:SS:FF"},
    {"4294967297:00", false, "Not the right format HH:MM:SS:FF"},
    {"99999999999999999999999999:01", false, "Not the right format HH:MM:SS:FF"},
    {"0000000000000000000000000012", true, "00:00:00:12"},
    // Anything but digits, ":" and "-" stops the reading.
    {"00:0a", false, "Character not allowed (a)"},
    {"1.2", false, "Character not allowed (.)"},
    {" 1", false, "Character not allowed ( )"},
    {"\xd9\xa3", false, "Character not allowed (\xd9\xa3)"}, // an Arabic-Indic digit
    {"1\xf0\x9f\x8e\xac", false, "Character not allowed (\xf0\x9f\x8e\xac)"},
};

} // namespace

TEST(FWTTimeCodeFormatter, ParsesFillsFieldsAndRefuses) {
    const FWTTimeCodeFormatter formatter;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        QVariant value;
        // Starts with text in it so the test can see that an accepted value clears the error and a
        // refused one overwrites it.
        QString error = "stale";
        const bool ok = formatter.getObjectValue(&value, QString::fromUtf8(c.text), &error);
        EXPECT_EQ(ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.result));
            EXPECT_TRUE(error.isEmpty());
            // Formatting the parsed value must reproduce the normalized text exactly.
            EXPECT_EQ(formatter.stringForObjectValue(value), QString::fromUtf8(c.result));
        } else {
            EXPECT_FALSE(value.isValid());
            EXPECT_EQ(error, QString::fromUtf8(c.result));
        }
    }
}

// A null QString is refused without any error text, unlike the empty text in the table, which is
// accepted as zero.
TEST(FWTTimeCodeFormatter, NoTextIsRefusedWithoutAnErrorText) {
    const FWTTimeCodeFormatter formatter;
    QVariant value;
    QString error;
    EXPECT_FALSE(formatter.getObjectValue(&value, QString(), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(value.isValid());
}
