// The status line and the time display.
#include "FWTStatusLineController.h"

#include "FWTMovie.h"

#include <gtest/gtest.h>

namespace {

// Each row is one case. frameView is the frame shown, start is the movie's start time code in
// frames, and the last three fields are the expected strings.
struct Row {
    const char* name;
    int frameCount;
    unsigned rate;
    int selectionStart;
    int selectionEnd;
    bool frames;
    int frameView;
    int start;
    const char* statusLine;
    const char* display;
    const char* shortDisplay;
};

// Reading the rows at 25 fps: 30 frames are 1 second and 5 frames, so the duration shows as
// 00:01:05 and frame 30 shows as 00:00:01:05. Selecting frames 3 to 7 counts 5 frames, both ends
// included. In frame units the shown number is frameView plus start, padded to five places: 2 +
// 1000 gives 01002, and 8 − 50 gives −42, shown as "-0042". With no frames the status line is
// empty.
TEST(StatusLine, StringsFollowTheMovie) {
    const Row rows[] = {
        {"one frame at 25", 1, 25, 0, 0, false, 1, 0, "1 Frame total (Duration: 00:00:01)", "Time: 00:00:00:01",
         "00:00:00:01"},
        {"thirty frames at 25", 30, 25, 0, 0, false, 30, 0, "30 Frames total (Duration: 00:01:05)", "Time: 00:00:01:05",
         "00:00:01:05"},
        {"frames 3 to 7 selected", 30, 25, 3, 7, false, 7, 0,
         "5 Frames (3 - 7) selected - 30 Frames total (Duration: 00:01:05)", "Time: 00:00:00:07", "00:00:00:07"},
        {"one frame selected", 30, 25, 4, 4, false, 4, 0, "Frame 4 selected - 30 Frames total (Duration: 00:01:05)",
         "Time: 00:00:00:04", "00:00:00:04"},
        {"frame numbers", 100, 25, 0, 0, true, 42, 0, "100 Frames total (Duration: 00:04:00)", "Frame: 00042", "00042"},
        {"frame numbers after a start", 100, 25, 0, 0, true, 2, 1000, "100 Frames total (Duration: 00:04:00)",
         "Frame: 01002", "01002"},
        {"frame numbers before a negative start", 100, 25, 0, 0, true, 8, -50, "100 Frames total (Duration: 00:04:00)",
         "Frame: -0042", "-0042"},
        {"no frames", 0, 25, 0, 0, false, 0, 0, "", "Time: 00:00:00:00", "00:00:00:00"},
    };
    FWTMovie movie;
    for (const Row& row : rows) {
        // A new controller is made for each row, so only the shared movie carries over between
        // rows.
        FWTStatusLineController status;
        status.bindValuesTo(&movie);
        status.setFrameRate(row.rate);
        status.setIsTimeUnitFrames(row.frames);
        status.setMovieStartTimeCodeInFrames(row.start);
        status.setSelectionStart(row.selectionStart);
        status.setSelectionEnd(row.selectionEnd);
        status.setFrameView(row.frameView);
        // The frame count is set last, and updateStatusLine is then called, so that the rate and
        // the other values set before it reach the strings.
        status.setFrameCount(row.frameCount);
        status.updateStatusLine();
        EXPECT_EQ(status.statusLineString(), QString::fromUtf8(row.statusLine)) << row.name;
        EXPECT_EQ(status.displayTimeString(), QString::fromUtf8(row.display)) << row.name;
        EXPECT_EQ(status.displayTimeShortString(), QString::fromUtf8(row.shortDisplay)) << row.name;
    }
}

// Unbound, the controller shows dashes: four pairs for time code and five for frame numbers. Bound
// to a movie with rate 0, the display has no time code yet. A rate change alone does not refresh
// the status line, but the next frame count change does. At 12 fps, 31 frames are 2 seconds and 7
// frames, giving 00:02:07. Unbinding empties the line again.
TEST(StatusLine, WithoutAMovieTheDisplayShowsDashesAndTheRateAloneChangesNothing) {
    FWTStatusLineController status;
    EXPECT_EQ(status.statusLineString(), QString());
    EXPECT_EQ(status.displayTimeShortString(), QStringLiteral("--:--:--:--"));
    status.setIsTimeUnitFrames(true);
    EXPECT_EQ(status.displayTimeShortString(), QStringLiteral("-----"));
    EXPECT_EQ(status.displayTimeString(), QStringLiteral("Frame: -----"));

    FWTMovie movie; // no frames, rate 0: bound, the display has no time code yet
    status.setIsTimeUnitFrames(false);
    status.bindValuesTo(&movie);
    EXPECT_EQ(status.displayTimeString(), QStringLiteral("Time: ")) << "bound: no dashes";
    status.setFrameRate(25);
    status.setFrameCount(30);
    const QString before = status.statusLineString();
    status.setFrameRate(12);
    EXPECT_EQ(status.statusLineString(), before) << "a new rate shows with the next other change";
    status.setFrameCount(31);
    EXPECT_EQ(status.statusLineString(), QStringLiteral("31 Frames total (Duration: 00:02:07)"));
    status.unbindValues();
    EXPECT_EQ(status.statusLineString(), QString());
}

} // namespace
