// Frame view, cut point, selection, preset application and the geometry of captured pictures.
#include "FWTMovieTestSupport.h"
#include "FWTRecordingPreviewMovie.h"

#include "FWTMovieConstants.h"

#include "MovieFrameFit.h"
#include "NotificationCenter.h"

using namespace fwtest;

namespace {

class MoviePosition : public ::testing::Test {
protected:
    // Every test in this fixture starts from a freshly created 64×48, 12 fps movie file; nothing
    // is captured until the test asks.
    void SetUp() override {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 12), artifacts() + "/p.mov", false), 0);
    }
    void addFrames(unsigned n) {
        // Each frame i gets the colour colourFor(i), so neighbouring frames differ and can be told
        // apart.
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(doc.capture(int(i)), 0);
    }
    Document doc;
};

} // namespace

TEST_F(MoviePosition, EmptyMovieKeepsEverythingAtZero) {
    FWTMovie& m = doc.movie;
    // With no frames the only legal position is 0, so negative, zero and large values all clamp
    // there.
    for (int v : {-4, 0, 3, 100}) {
        m.setFrameView(v);
        m.setCutPoint(v);
        EXPECT_EQ(m.frameView(), 0) << v;
        EXPECT_EQ(m.cutPoint(), 0) << v;
    }
    // An empty movie is at its start and at its end at once.
    EXPECT_TRUE(m.isMovieAtStart());
    EXPECT_TRUE(m.isMovieAtEnd());
    m.selectAll();
    EXPECT_EQ(m.selectionStart(), 0);
    EXPECT_EQ(m.selectionEnd(), 0);
    EXPECT_FALSE(m.hasSelection());
}

TEST_F(MoviePosition, FrameViewAndCutPointAreClampedToTheFrames) {
    addFrames(5);
    FWTMovie& m = doc.movie;
    ASSERT_EQ(m.frameCount(), 5u);
    struct Case {
        bool viaCutPoint;
        int startView;
        int value;
        int view;
        int cut;
    } cases[] = {
        {false, 2, -3, 0, 0}, {false, 2, 3, 3, 3}, {false, 2, 9, 5, 5}, {false, 0, 5, 5, 5},
        {true, 4, 7, 4, 5},   {true, 4, -1, 4, 0}, {true, 4, 2, 4, 2},
    };
    for (const Case& c : cases) {
        m.setFrameView(c.startView);
        if (c.viaCutPoint)
            m.setCutPoint(c.value);
        else
            m.setFrameView(c.value);
        EXPECT_EQ(m.frameView(), c.view) << c.value;
        EXPECT_EQ(m.cutPoint(), c.cut) << c.value;
        // Only a view of 5, past the last frame, counts as the end.
        EXPECT_EQ(m.isMovieAtEnd(), c.view == 5);
    }
}

TEST_F(MoviePosition, SettingTheSameFrameViewMovesNothing) {
    addFrames(3);
    FWTMovie& m = doc.movie;
    m.setFrameView(2);
    // Here view 2 maps to time 100 and view 3 to time 200.
    ASSERT_EQ(m.theMovie()->currentTime(), 100);
    // The clock is moved by hand so that any seek done by the next call would show up.
    m.theMovie()->setCurrentTime(250);
    int announced = 0;
    m.addKeyObserver(
        QStringLiteral("frameView"), [&](const platform::Change&) { ++announced; }, false);
    // Setting the view it already has neither seeks nor notifies observers.
    m.setFrameView(2);
    EXPECT_EQ(m.theMovie()->currentTime(), 250);
    EXPECT_EQ(announced, 0);
    m.setFrameView(3);
    EXPECT_EQ(m.theMovie()->currentTime(), 200);
    EXPECT_EQ(announced, 1);
}

TEST_F(MoviePosition, OneSecondStepsAtTheFrameRateAndStopsAtTheEnd) {
    doc.movie.setMovieFrameRate(24);
    ASSERT_EQ(doc.capture(1, 30), 0);
    FWTMovie& m = doc.movie;
    m.gotoFrame(0, false);
    // A one-second step at 24 fps moves from 0 to 24; the next step would reach 48 but stops at
    // the last frame, 30.
    m.gotoNextFrame(true, false);
    EXPECT_EQ(m.frameView(), 24);
    m.gotoNextFrame(true, false);
    EXPECT_EQ(m.frameView(), 30);
    m.gotoPreviousFrame(false, true);
    EXPECT_EQ(m.frameView(), 29);
}

TEST_F(MoviePosition, SelectionRules) {
    addFrames(10);
    FWTMovie& m = doc.movie;
    struct Case {
        int start;
        int end;
        int frame;
        bool add;
        int newStart;
        int newEnd;
    } cases[] = {
        {3, 7, 5, true, 3, 5}, // a tie moves the end
        {3, 8, 5, true, 5, 8},  {3, 7, 1, true, 1, 7}, {3, 7, 9, true, 3, 9}, {3, 7, 4, true, 4, 7},
        {3, 7, 6, false, 6, 6}, {0, 0, 4, true, 4, 4}, {0, 5, 2, true, 2, 2},
    };
    for (const Case& c : cases) {
        m.setSelectionStart(c.start);
        m.setSelectionEnd(c.end);
        m.modifySelection(c.frame, c.add);
        EXPECT_EQ(m.selectionStart(), c.newStart) << c.start << ".." << c.end << " at " << c.frame;
        EXPECT_EQ(m.selectionEnd(), c.newEnd) << c.start << ".." << c.end << " at " << c.frame;
    }

    m.deselect();
    m.gotoFrame(4, true);
    EXPECT_EQ(m.selectionStart(), 0);
    EXPECT_EQ(m.selectionEnd(), 4);
    // Duration counts both ends (2..8 gives 7 below) but is 0 here, where the start is 0.
    EXPECT_EQ(m.selectionDuration(), 0);
    m.setSelectionStart(5);
    m.setSelectionEnd(8);
    // Going to frame 2 with true extends 5..8 down to 2..8.
    m.gotoFrame(2, true);
    EXPECT_EQ(m.selectionStart(), 2);
    EXPECT_EQ(m.selectionEnd(), 8);
    EXPECT_EQ(m.selectionDuration(), 7);
    m.gotoFrame(6, false);
    EXPECT_EQ(m.selectionStart(), 6);
    EXPECT_EQ(m.selectionEnd(), 6);
    m.selectAll();
    EXPECT_EQ(m.selectionEnd(), 10);
}

TEST_F(MoviePosition, DerivedKeysAnnounceWithTheirInputs) {
    addFrames(2);
    int atStart = 0;
    int duration = 0;
    doc.movie.addKeyObserver(
        QStringLiteral("isMovieAtStart"), [&](const platform::Change&) { ++atStart; }, false);
    doc.movie.addKeyObserver(
        QStringLiteral("selectionDuration"), [&](const platform::Change&) { ++duration; }, false);
    // Observers of derived keys must fire when the keys they are built from change, not only when
    // set directly.
    doc.movie.setFrameView(0);
    doc.movie.setSelectionStart(1);
    EXPECT_GE(atStart, 1);
    EXPECT_GE(duration, 1);
}

TEST(MoviePreset, ApplyingAPreset) {
    struct Case {
        const char* name;
        QVariantMap extra;
        unsigned rate;
        int startFrames;
        TimeCodeTime startCode;
        bool frames;
    } cases[] = {
        {"time code at 25", {{FWTDocumentSettingStartTimeCode, "00:00:10:00"}}, 25, 250, {0, 0, 10, 0}, false},
        {"offset wins",
         {{FWTDocumentSettingStartFrameOffset, 30}, {FWTDocumentSettingStartTimeCode, "00:00:10:00"}},
         12,
         30,
         {0, 0, 2, 6},
         false},
        {"unreadable code", {{FWTDocumentSettingStartTimeCode, "ten seconds"}}, 12, 0, {}, false},
        {"frame units", {{FWTDocumentSettingIsTimeUnitFrames, true}}, 12, 0, {}, true},
    };
    for (const Case& c : cases) {
        FWTMovie movie;
        int posted = 0;
        auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
            FWTMovieSettingsDidChangeNotification, &movie, [&](const platform::Notification&) { ++posted; });
        auto p = preset(320, 240, c.rate, c.extra);
        movie.setUsedMoviePreset(p);
        EXPECT_EQ(movie.movieWidth(), 320u) << c.name;
        EXPECT_EQ(movie.movieFrameRate(), c.rate) << c.name;
        EXPECT_EQ(movie.movieStartTimeCodeInFrames(), c.startFrames) << c.name;
        EXPECT_EQ(movie.movieStartTimeCode(), c.startCode) << c.name;
        EXPECT_EQ(movie.isTimeUnitFrames(), c.frames) << c.name;
        EXPECT_EQ(posted, 1) << c.name;
        // A preset without a ratio setting is given the custom one.
        EXPECT_EQ(p->objectForKey(FWTDocumentSettingPixelAspectRatioSettingID).toString(), FWTCustomPASPSettingID);
    }
}

TEST(MoviePreset, AFrameRateOfZeroKeepsThePreviousRate) {
    FWTMovie movie;
    movie.setUsedMoviePreset(preset(320, 240, 15));
    // A rate of 0 is ignored while the other settings, such as width, are still applied.
    movie.setUsedMoviePreset(preset(640, 480, 0));
    EXPECT_EQ(movie.movieFrameRate(), 15u);
    EXPECT_EQ(movie.movieWidth(), 640u);
}

TEST(MoviePreset, APresetWithoutAPixelAspectRatioKeepsThePreviousRatioAndCaptures) {
    Document doc;
    auto square = preset(64, 48, 12);
    // The inserted ratio lands in the preset only because dictonaryRepresentation() returns a
    // reference that can be changed in place.
    square->dictonaryRepresentation().insert(FWTDocumentSettingPixelAspectRatio, 1.5);
    doc.movie.setUsedMoviePreset(square);
    auto without = preset(64, 48, 12);
    without->dictonaryRepresentation().remove(FWTDocumentSettingPixelAspectRatio);
    // Creating the movie with a preset that has no ratio keeps the 1.5 set by the earlier one.
    ASSERT_EQ(doc.movie.createQTMovieWithSettings(without, artifacts() + "/p.mov", false), 0);
    EXPECT_DOUBLE_EQ(doc.movie.moviePixelAspectRatio(), 1.5);
    EXPECT_EQ(doc.capture(1), 0) << "frames can still be captured";
    EXPECT_EQ(doc.movie.frameCount(), 1u);
}

TEST(MovieFrameGeometry, PicturesAreScaledToCoverAndCentred) {
    struct Case {
        double w, h, a;
        unsigned W, H;
        double P;
        double scale;
        double cropX, cropY;
    } cases[] = {
        {1280, 720, 1.0, 640, 480, 1.0, 480.0 / 720.0, 106, 0},
        {641, 481, 1.0, 640, 480, 1.0, 1.0, 0, 0},   // within 0.01 of 1: exactly 1
        {640, 480, 1.005, 640, 480, 1.0, 1.0, 0, 0}, // ratio within 0.01: factor 1
        {320, 480, 1.0, 640, 480, 1.0, 2.0, 0, 240},
    };
    for (const Case& c : cases) {
        const auto fit = imaging::movieFrameFit(imaging::Rect(0, 0, c.w, c.h), c.a, c.W, c.H, c.P);
        ASSERT_TRUE(fit.valid);
        EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.w << "x" << c.h;
        EXPECT_EQ(fit.crop.x(), c.cropX) << c.w << "x" << c.h;
        EXPECT_EQ(fit.crop.y(), c.cropY) << c.w << "x" << c.h;
        // The crop always has the frame's width, whatever the scale.
        EXPECT_EQ(fit.crop.width(), double(c.W));
        EXPECT_EQ(fit.aspectFactor, 1.0);
    }
}

TEST_F(MoviePosition, CapturedFramesAreStoredOnceAndSelected) {
    addFrames(5);
    FWTMovie& m = doc.movie;
    RecordingPreviewMovie preview;
    // The preview records the insert calls made on it.
    m.setTheDXPreviewMovie(&preview);
    m.setFrameView(5);
    // A picture one pixel larger than the frame is cropped, not scaled.
    int32_t result = -1;
    doc.edit([&] { result = m.insertFrame(solidImage(65, 49, 200, 100, 50), 1.0, 3, false); });
    ASSERT_EQ(result, 0);
    // Three copies are inserted at the end, so 5 frames become 8, the view moves past the new
    // frames, and the selection covers them as 6..8.
    EXPECT_EQ(m.frameCount(), 8u);
    EXPECT_EQ(m.frameView(), 8);
    EXPECT_EQ(m.selectionStart(), 6);
    EXPECT_EQ(m.selectionEnd(), 8);
    const auto samples = frameSamples(m);
    ASSERT_EQ(samples.size(), 8u);
    EXPECT_EQ(samples[5], samples[6]);
    EXPECT_EQ(samples[6], samples[7]);
    // The three new frames share one stored sample, so the media grows by one sample, from 5 to 6,
    // not by three.
    EXPECT_EQ(m.videoTrack()->media()->sampleCount(), 6);
    EXPECT_EQ(frameBytes(m)[6], solidFrameBytes(64, 48, 200, 100, 50));

    // A picture whose extent does not start at the origin is stored as if it did.
    const imaging::Image moved = solidImage(64, 48, 1, 2, 3).transformed(imaging::AffineTransform::translation(10, 20));
    m.setFrameView(2);
    doc.edit([&] { result = m.insertFrame(moved, 1.0, 1, false); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(frameBytes(m)[2], solidFrameBytes(64, 48, 1, 2, 3));
    // Inserting at view 2 puts the new frame at index 2 and moves the view just past it.
    EXPECT_EQ(m.frameView(), 3);
    // The preview movie got room for each insert at its cut point.
    EXPECT_EQ(preview.calls, (QStringList{"insert 5 3", "insert 2 1"}));
    // The preview is a local that dies before the fixture's Document, so the movie must drop its
    // pointer to it first.
    m.setTheDXPreviewMovie(nullptr);
}

TEST_F(MoviePosition, TheCaptureFilterRunsOnlyWhenAsked) {
    int calls = 0;
    doc.movie.setCaptureFilter([&](const imaging::Image&) {
        ++calls;
        // An empty image from the filter makes the unfiltered picture be stored, as frame 1 shows.
        return calls == 1 ? solidImage(64, 48, 9, 9, 9) : imaging::Image{}; // the second answers nothing
    });
    ASSERT_EQ(doc.movie.insertFrame(solidImage(64, 48, 1, 1, 1), 1.0, 1, true), 0);
    ASSERT_EQ(doc.movie.insertFrame(solidImage(64, 48, 2, 2, 2), 1.0, 1, true), 0);
    // With the last argument false the filter is not called at all, so the count stays at two.
    ASSERT_EQ(doc.movie.insertFrame(solidImage(64, 48, 3, 3, 3), 1.0, 1, false), 0);
    EXPECT_EQ(calls, 2);
    const auto frames = frameBytes(doc.movie);
    EXPECT_EQ(frames[0], solidFrameBytes(64, 48, 9, 9, 9));
    EXPECT_EQ(frames[1], solidFrameBytes(64, 48, 2, 2, 2));
    EXPECT_EQ(frames[2], solidFrameBytes(64, 48, 3, 3, 3));
}

TEST_F(MoviePosition, MarkersAreFoundByVisibleRange) {
    FWTMovie& m = doc.movie;
    m.setMarkersArray(
        {QVariantMap{{FWTMarkerFrameStartKey, 2}, {FWTMarkerFrameEndKey, 4}, {FWTMarkerVisibleInTimelineKey, 1}},
         QVariantMap{{FWTMarkerFrameStartKey, 6}, {FWTMarkerFrameEndKey, 9}, {FWTMarkerVisibleInTimelineKey, 0}}});
    struct Case {
        int frame;
        int start;
    } cases[] = {{-1, -1}, {1, -1}, {2, 2}, {4, 2}, {5, -1}, {7, -1}};
    for (const Case& c : cases) {
        const QVariantMap found = m.markerForFrameAtIndex(c.frame);
        EXPECT_EQ(found.isEmpty() ? -1 : found.value(FWTMarkerFrameStartKey).toInt(), c.start) << c.frame;
    }
    // Index 6 still has a colour; index 7 does not.
    EXPECT_TRUE(FWTMovie::markerColorForIndex(6).isValid());
    EXPECT_FALSE(FWTMovie::markerColorForIndex(7).isValid());
}
