/*
 * Table-driven tests of the time code helpers on DXUQuickTimeMovie. They cover packing a
 * TimeCodeTime into one word, turning frame counts at a rate into hours, minutes, seconds and
 * frames, formatting that as text with or without the frame and hour fields, and parsing text back
 * into a time code and a frame count. Each row runs under a trace naming its input, so a failing
 * row can be told apart from the rest.
 */
#include "DXUQuickTimeMovie.h"

#include <gtest/gtest.h>

namespace {
// Takes ints in hours, minutes, seconds, frames order and cuts each to 8 bits, so the tables can
// pass plain literals.
TimeCodeTime tc(int h, int m, int s, int f) {
    return {std::uint8_t(h), std::uint8_t(m), std::uint8_t(s), std::uint8_t(f)};
}
} // namespace

TEST(DXUQuickTimeMovieTimeCodeTest, PackingIsLittleEndianHoursFirst) {
    // Hours land in the lowest byte and frames in the highest: 1, 2, 3, 4 packs as 0x04030201, and
    // fromWord must undo that exactly.
    EXPECT_EQ(tc(1, 2, 3, 4).word(), 0x04030201u);
    EXPECT_EQ(TimeCodeTime::fromWord(0x04030201u), tc(1, 2, 3, 4));
}

TEST(DXUQuickTimeMovieTimeCodeTest, FormatTable) {
    struct Case {
        long frame;
        long rate;
        TimeCodeTime code;
        bool addFrame;
        bool addHour;
        const char* text; // nullptr: no text
    } cases[] = {
        {90000, 25, tc(1, 0, 0, 0), true, true, "01:00:00:00"},
        {1530, 25, tc(0, 1, 1, 5), true, true, "00:01:01:05"},
        {1530, 25, tc(0, 1, 1, 5), false, false, "01:01"},
        {-30, 25, tc(0, 0, 1, 5), true, false, "-00:01:05"},
        {0, 25, tc(0, 0, 0, 0), true, false, "00:00:00"},
        {256L * 3600 * 25 + 7, 25, tc(0, 0, 0, 7), true, true, "00:00:00:07"}, // hours wrap at 256
        {100L * 3600 * 10, 10, tc(100, 0, 0, 0), false, true, "100:00:00"},    // three digits stay
        {12345, 0, tc(0, 0, 0, 0), true, true, nullptr},
    };
    // At 25 fps, 1530 frames are 61 s and 5 frames, so 00:01:01:05; without frame and hour fields
    // only 01:01 is left. A rate of 0 gives no text at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " @" + std::to_string(c.rate));
        // For negative frames only the text is checked: −30 at 25 fps prints as −00:01:05, the
        // magnitude with a leading minus.
        if (c.frame >= 0) {
            EXPECT_EQ(DXUQuickTimeMovie::frameToTimeCode(c.frame, c.rate), c.code);
        }
        const auto text = DXUQuickTimeMovie::timeCodeStringForFrame(c.frame, c.rate, c.addFrame, c.addHour);
        if (c.text) {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, QString::fromUtf8(c.text));
        } else {
            EXPECT_FALSE(text.has_value());
        }
    }
    // 1 h 2 min 3 s is 3723 s; at 25 fps that is 93075 frames, plus 4 frames gives 93079.
    EXPECT_EQ(DXUQuickTimeMovie::timeCodeToFrame(tc(1, 2, 3, 4), 25), 93079);
    EXPECT_EQ(DXUQuickTimeMovie::timeCodeStringForTimeCode(tc(0, 1, 1, 5), 25, true, false), "01:01:05");
}

TEST(DXUQuickTimeMovieTimeCodeTest, ParseTable) {
    struct Case {
        const char* text;
        long rate;
        int result;
        TimeCodeTime code;
        long frame;
    } cases[] = {
        {"1:02:03:04", 25, 0, tc(1, 2, 3, 4), 93079},
        {"99:99:99:99", 25, 0, tc(99, 59, 59, 24), 25L * (99 * 3600 + 59 * 60 + 59) + 24},
        {"-00:00:01:00", 25, 0, tc(0, 0, 1, 0), -25},
        {"0:0:1:-0", 25, 0, tc(0, 0, 1, 0), -25}, // "-" anywhere
        {"", 25, 0, tc(0, 0, 0, 0), 0},
        {"12", 25, 0, tc(0, 0, 0, 12), 12},
        {"1:12", 25, 0, tc(0, 0, 1, 12), 37},
        {"5:6:7:8:9", 25, 0, tc(6, 7, 8, 9), 25L * (6 * 3600 + 7 * 60 + 8) + 9},
        {"999:00:00:00", 25, 0, tc(255, 0, 0, 0), 25L * 255 * 3600},
        {"3000000000:00", 25, 0, tc(0, 0, 0, 0), 0}, // a field wrapped negative clamps to 0
        {"12a", 25, -1, {}, 0},
        {"1 2", 25, -1, {}, 0},
    };
    // Per the table, fields over their range clamp (99 minutes to 59, 99 frames to rate − 1 = 24,
    // 999 hours to 255). A minus sign anywhere makes the frame count negative, missing leading
    // fields are zero, and a fifth field shifts the first one out. A letter or a space fails with
    // −1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at sentinel values, so a failed parse can be shown to leave them
        // untouched.
        TimeCodeTime code = tc(9, 9, 9, 9);
        long frame = 4242;
        EXPECT_EQ(DXUQuickTimeMovie::timeCodeStringToTCT(QString::fromUtf8(c.text), c.rate, &code, &frame), c.result);
        if (c.result == 0) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(frame, c.frame);
        } else {
            EXPECT_EQ(code, tc(9, 9, 9, 9));
            EXPECT_EQ(frame, 4242);
        }
    }
    // A null string with null out pointers is expected to fail with −1.
    EXPECT_EQ(DXUQuickTimeMovie::timeCodeStringToTCT(QString(), 25, nullptr, nullptr), -1);
}
