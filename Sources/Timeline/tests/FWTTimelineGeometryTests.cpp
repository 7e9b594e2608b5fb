// The timeline's geometry without a display: band rectangles, the slot row with and without
// magnification, the content width and origin, track extents, and what the bands draw.
#include "FWTTimelineGeometry.h"
#include "FWTTimelineSlots.h"
#include "FWTTimelineTrackBandLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace FWTTimelineGeometry;
namespace band = FWTTimelineTrackBandLayout;

namespace {

// A row of count slots with origin slots before frame 1, laid out once with factor 0, so nothing
// is magnified until a test lays it out again.
FWTTimelineSlots row(int count, int origin = 0) {
    FWTTimelineSlots layout;
    layout.setCount(count);
    layout.setOriginIndex(origin);
    layout.relayout(0, 0);
    return layout;
}

struct BandCase {
    const char* name;
    BandInputs in;
    // y and height of markers, ruler, capture, sound, cue video, background, foreground
    double expected[7][2];
};

} // namespace

TEST(TimelineBands, RectanglesStackFromTheMarkerBandUp) {
    // Each case lists the expected y and height of each band. Bands without a track have height 0
    // and sit at the running top, for example 31 = 13 + 18 in the bare movie.
    const BandCase cases[] = {
        {"bare movie, magnification off",
         {800, false, false, 1.0, false, false, false, false, false},
         {{0, 0}, {0, 13}, {13, 18}, {31, 0}, {31, 0}, {31, 0}, {31, 0}}},
        {"markers move every band up by 13",
         {800, true, false, 1.0, false, false, false, false, false},
         {{0, 13}, {13, 13}, {26, 18}, {44, 0}, {44, 0}, {44, 0}, {44, 0}}},
        {"zoom 1.0: frame band 58, full sound band 21 below its top",
         {800, false, true, 1.0, false, true, false, false, false},
         {{0, 0}, {0, 13}, {13, 58}, {50, 43}, {93, 0}, {93, 0}, {93, 0}}},
        {"all tracks at full height",
         {800, true, true, 1.0, false, true, true, true, true},
         {{0, 13}, {13, 13}, {26, 58}, {63, 43}, {106, 43}, {149, 43}, {192, 43}}},
        {"minimised: every band 19 and the sound band at the frame top",
         {800, true, true, 1.0, true, true, true, true, true},
         {{0, 13}, {13, 13}, {26, 58}, {84, 19}, {103, 19}, {122, 19}, {141, 19}}},
        {"magnification off keeps the sound band 18 above the frame bottom",
         {800, false, false, 1.0, false, true, false, false, false},
         {{0, 0}, {0, 13}, {13, 18}, {31, 43}, {74, 0}, {74, 0}, {74, 0}}},
        {"zoom 2.5: frame band floor(118), sound band one point lower",
         {800, false, true, 2.5, false, true, false, false, false},
         {{0, 0}, {0, 13}, {13, 118}, {109, 43}, {152, 0}, {152, 0}, {152, 0}}},
        {"zoom 0 with magnification on stays 18 high",
         {800, false, true, 0.0, false, false, false, false, false},
         {{0, 0}, {0, 13}, {13, 18}, {31, 0}, {31, 0}, {31, 0}, {31, 0}}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bands b = bands(c.in);
        const QRectF got[7] = {b.markers, b.ruler, b.capture, b.sound, b.cueVideo, b.background, b.foreground};
        for (int i = 0; i < 7; ++i) {
            EXPECT_DOUBLE_EQ(got[i].y(), c.expected[i][0]) << "band " << i;
            EXPECT_DOUBLE_EQ(got[i].height(), c.expected[i][1]) << "band " << i;
            EXPECT_DOUBLE_EQ(got[i].width(), 800) << "band " << i;
            // Markers and ruler always span from x 0, every track band starts at x 48, and all
            // take the 800 input width.
            EXPECT_DOUBLE_EQ(got[i].x(), i < 2 ? 0 : 48) << "band " << i;
        }
    }
}

TEST(TimelineSlots, UnmagnifiedSlotsSitAtFortyPlusEightPerSlot) {
    // Origin 18 puts slot 18 at x 40, so slot 0 sits at 40 − 144 = −104. With factor 0, the
    // pointer, even far outside the row, moves nothing.
    FWTTimelineSlots layout = row(300, 18);
    for (double pointer : {-100.0, 0.0, 48.0, 500.0, 5000.0}) {
        layout.relayout(pointer, 0);
        for (int i : {0, 17, 18, 19, 150, 299})
            EXPECT_EQ(layout.rect(i), QRectF(40 + 8 * (i - 18), 0, 8, 16)) << pointer << " slot " << i;
        // Without magnification the window is six plain slots, 6 × 8 = 48, and grows by nothing.
        EXPECT_EQ(layout.magnificationWindowWidth(), 0);
        EXPECT_EQ(layout.windowWidth(), 48);
    }
}

TEST(TimelineSlots, MagnificationGrowsSixSlotsOnASineAndShiftsTheRest) {
    FWTTimelineSlots layout = row(100);
    // Pointer on a grid line: r = 0.
    layout.relayout(48 + 8 * 20, 1.0);
    const int c = 20;
    // Growth per slot across the window c − 2 … c + 3. They add up to 120, so the window is 48 +
    // 120 = 168 wide, and each slot grows as much in height as in width.
    const double expected[6] = {10, 30, 40, 30, 10, 0};
    double x = layout.magnificationWindowOffset();
    for (int j = 0; j < 6; ++j) {
        const QRectF r = layout.rect(c - 2 + j);
        EXPECT_NEAR(r.width() - 8, expected[j], 1e-9) << j;
        EXPECT_NEAR(r.height() - 16, expected[j], 1e-9) << j;
        EXPECT_NEAR(r.x(), x, 1e-9) << j;
        x += r.width();
    }
    EXPECT_DOUBLE_EQ(layout.magnificationWindowWidth(), 168);
    EXPECT_DOUBLE_EQ(x, layout.magnificationWindowOffset() + 168);
    // Outside the window the slots keep 8 × 16 and touch the window on both sides.
    EXPECT_EQ(layout.rect(c - 3).size(), QSizeF(8, 16));
    EXPECT_DOUBLE_EQ(layout.rect(c - 3).right(), layout.rect(c - 2).left());
    EXPECT_DOUBLE_EQ(layout.rect(c + 4).left(), layout.rect(c + 3).right());
    // Slots c + 4 to c + 9 are plain, so c + 10 starts 6 × 8 = 48 after c + 4.
    EXPECT_DOUBLE_EQ(layout.rect(c + 10).left(), layout.rect(c + 4).left() + 48);
    EXPECT_EQ(layout.firstMagnifiedIndex(), c - 2);
    EXPECT_EQ(layout.lastMagnifiedIndex(), c + 3);
    // The window's first and last offsets lie half its width, 84, on either side of the pointer at
    // 48 + 160 = 208.
    EXPECT_DOUBLE_EQ(layout.firstMagnifiedOffset(), 48 + 160 - 84);
    EXPECT_DOUBLE_EQ(layout.lastMagnifiedOffset(), 48 + 160 + 84);
}

TEST(TimelineSlots, GrowthsAlwaysAddUpToTheWindow) {
    FWTTimelineSlots layout = row(50);
    for (double factor : {0.25, 0.5, 1.0, 2.0}) {
        for (int into = 0; into < 8; ++into) {
            layout.relayout(48 + 8 * 10 + into, factor);
            const auto& g = layout.growths();
            // At factor f the growths total 120 × f wherever the pointer sits inside slot 10 (0 to
            // 7 points in).
            EXPECT_NEAR(std::accumulate(g.begin(), g.end(), 0.0), 120 * factor, 1e-9) << factor << " " << into;
            // The window stays inside slots 8 … 14, so the gap from slot 7's right to slot 15's
            // left is their plain 7 × 8 = 56 plus the total growth.
            EXPECT_NEAR(layout.rect(15).left() - layout.rect(7).right(), 7 * 8 + 120 * factor, 1e-9);
        }
    }
}

TEST(TimelineSlots, ThePointerIsClampedToTheRow) {
    FWTTimelineSlots layout = row(10);
    // A pointer far to the left is pulled to slot 0's grid line, so slot 0 takes the largest
    // growth, 40, and slot 1 the next, 30.
    layout.relayout(-500, 1.0);
    EXPECT_EQ(layout.firstMagnifiedIndex(), 0);
    // The window is centred on slot 0's grid line: slot 0 is its largest.
    EXPECT_NEAR(layout.rect(0).width(), 8 + 40, 1e-9);
    EXPECT_NEAR(layout.rect(1).width(), 8 + 30, 1e-9);
    layout.relayout(1e6, 1.0);
    // The last point of the row: seven eighths into the last cell.
    EXPECT_EQ(layout.lastMagnifiedIndex(), 9);
    // Clamped to the row's last point, the pointer is past slot 9's middle, so slot 9 grows by
    // more than 30 and more than slot 8.
    EXPECT_GT(layout.rect(9).width(), 8 + 30);
    EXPECT_GT(layout.rect(9).width(), layout.rect(8).width());
}

TEST(TimelineSlots, AFrameDragOpensAGapAtTheCutSlot) {
    FWTTimelineSlots layout = row(40, 2);
    // The drag's cut slot is origin 2 + 10 = 12. Compared with the same pointer without a drag,
    // slots before 12 shift 16 left and the rest 16 right, a 32-point gap.
    layout.relayout(600, 1.0, true, 2 + 10);
    FWTTimelineSlots still = row(40, 2);
    still.relayout(600, 1.0);
    for (int i = 0; i < 40; ++i)
        EXPECT_DOUBLE_EQ(layout.rect(i).x(), still.rect(i).x() + (i < 12 ? -16 : 16)) << i;
}

TEST(TimelineSlots, IndexesBetweenMatchAScanOfEverySlot) {
    // A fixed seed means every run checks the same 200 layouts. Origins vary over 0, 7, … 28, and
    // every third round drags with cut slot 30.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pointer(-50, 1200), factor(0, 2), edge(-100, 1300), width(0, 400);
    for (int round = 0; round < 200; ++round) {
        FWTTimelineSlots layout = row(140, round % 5 * 7);
        const bool drag = round % 3 == 0;
        layout.relayout(pointer(random), factor(random), drag, 30);
        const double x0 = edge(random);
        const double x1 = x0 + width(random);
        // −1 and −2 stand for no overlap. A slot counts when it touches [x0, x1], edges included.
        int first = -1, last = -2;
        for (int i = 0; i < layout.count(); ++i) {
            const QRectF r = layout.rect(i);
            if (r.right() >= x0 && r.left() <= x1) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        const auto [f, l] = layout.indexesBetween(x0, x1);
        if (first < 0) {
            // With no slot in range, indexesBetween must return an empty span, with first after
            // last.
            EXPECT_GT(f, l) << round;
        } else {
            EXPECT_EQ(f, first) << round;
            EXPECT_EQ(l, last) << round;
        }
    }
}

TEST(TimelineWidth, ContentWidthOriginAndSlotCount) {
    // An empty movie: one second of room after the margin.
    WidthInputs empty;
    empty.frameRate = 25;
    // An empty movie at 25 fps gets one second of slots, 25 × 8 = 200, plus 48.
    EXPECT_DOUBLE_EQ(desiredWidth(empty), 25 * 8 + 48);
    // Frames, a later marker and a sound track past the end.
    WidthInputs in;
    in.frameRate = 12;
    in.frameCount = 200;
    // At 12 fps one second is 96 points; 200 frames add 1600, and 48 closes it, for 1744.
    EXPECT_DOUBLE_EQ(desiredWidth(in), 96 + 200 * 8 + 48);
    in.frameCount = 201;
    EXPECT_DOUBLE_EQ(desiredWidth(in), 96 + 201 * 8 + 48);
    // The later marker end, 250 slots, outweighs the 201 frames.
    in.lastMarkerEnd = 250;
    EXPECT_DOUBLE_EQ(desiredWidth(in), 96 + 250 * 8 + 48);
    in.tracks.push_back({-1.5, 30});
    // From −1.5 s × 12 × 8 = −144 to 28.5 s × 96 = 2736.
    EXPECT_DOUBLE_EQ(desiredWidth(in), 96 + 2736 + 144);

    // The origin at −1.5 s and 12 fps, kept when the track moves back.
    int o = originIndexFor(-1.5, 12, 0);
    // −1.5 s × 12 fps = 18 slots before frame 1. A later start of 0.5 s then keeps the origin
    // already at 18.
    EXPECT_EQ(o, 18);
    EXPECT_EQ(originIndexFor(0.5, 12, o), 18);
    EXPECT_EQ(originIndexFor(0, 12, 0), 0);
    // Even 0.01 s before zero at 25 fps takes a whole slot.
    EXPECT_EQ(originIndexFor(-0.01, 25, 0), 1);

    // The view width drops the 144 origin points: 2976 − 144 = 2832. The slot count covers origin
    // plus width, ceil(2976 / 8) = 372.
    const double w = viewWidth(desiredWidth(in), o, 800);
    EXPECT_DOUBLE_EQ(w, std::floor(96 + 2736 + 144 - 144.0));
    EXPECT_EQ(slotCountForWidth(w, o), int(std::ceil((144 + w) / 8)));
    // A narrow movie still fills the visible width with empty slots.
    EXPECT_DOUBLE_EQ(viewWidth(248, 0, 1000), 1000);
    // 1000 / 8 = 125 slots for a view widened to the visible 1000.
    EXPECT_EQ(slotCountForWidth(1000, 0), 125);
}

TEST(TimelineTracks, ExtentOffsetsAndPlayhead) {
    // A sound track at −2 s and 25 fps: 50 slots before frame 1, 400 points to its left.
    FWTTimelineSlots layout = row(400, originIndexFor(-2, 25, 0));
    ASSERT_EQ(layout.originIndex(), 50);
    const QRectF track = rectForTrack(layout, -2, 4, 25);
    EXPECT_DOUBLE_EQ(layout.rect(50).x() - track.x(), 400);
    EXPECT_DOUBLE_EQ(track.width(), 800);
    // A fractional start lies inside its slot.
    const QRectF late = rectForTrack(layout, 0.02, 1, 25); // half a frame in
    // 0.02 s × 25 fps is half a frame, 4 points into slot 50.
    EXPECT_DOUBLE_EQ(late.x(), layout.rect(50).x() + 4);
    // A start outside the row gives nothing.
    EXPECT_EQ(rectForTrack(layout, -3, 1, 25), QRectF());

    EXPECT_DOUBLE_EQ(magnifiedOffsetForNormalOffset(layout, 0), layout.rect(50).x());
    // Offset 12 is one plain slot plus 4: slot 51's x plus 4.
    EXPECT_DOUBLE_EQ(magnifiedOffsetForNormalOffset(layout, 12), layout.rect(51).x() + 4);
    // A negative offset comes back unchanged as −1.
    EXPECT_EQ(magnifiedOffsetForNormalOffset(row(10, 0), -1), -1);

    const FWTTimelineSlots plain = row(30, 0);
    const QRectF capture(48, 13, 800, 18);
    // The playhead is 11 wide, centred on the slot's left edge (x − 5), at y 1 and 12 high. Slot
    // 20 of an origin-0 row is at 40 + 160.
    EXPECT_EQ(rectForPlayhead(plain, 0, capture), QRectF(40 - 5, 1, 11, 12));
    EXPECT_EQ(rectForPlayhead(plain, 20, capture), QRectF(40 + 160 - 5, 1, 11, 12));
    // Indexes outside the row and an empty layout give a null rect.
    EXPECT_EQ(rectForPlayhead(plain, -1, capture), QRectF());
    EXPECT_EQ(rectForPlayhead(plain, 31, capture), QRectF());
    EXPECT_EQ(rectForPlayhead(FWTTimelineSlots(), 0, capture), QRectF());
}

TEST(TimelineBandLayout, WaveformBarsFollowTheSlotWidths) {
    band::WaveformInputs in;
    in.frameRate = 25;
    // Ten frames of data, each point's extremes telling its index.
    for (int i = 0; i < 500; ++i) {
        in.minima.append(char(128 - (i % 19)));
        in.maxima.append(char(129 + (i % 17)));
    }
    FWTTimelineSlots layout = row(40);
    const QRectF rect(48, 100, 800, 43);
    const QRectF everything(-1000, 0, 5000, 500);

    // Unmagnified: 8 bars per frame, only where data exists.
    auto wave = band::waveform(layout, in, rect, everything, 800);
    // Unmagnified, each 8-wide frame slot draws 8 one-point bars: 10 frames × 8 = 80, and none
    // past the data.
    EXPECT_EQ(wave.bars.size(), 80u);
    // Index 0 has min 128 and max 129, so its bar is one point high at x 40, at the band's middle,
    // 100 + 43 / 2 = 121.5.
    EXPECT_EQ(wave.bars.front(), QRectF(40, 128 - 0 + 121.5 - 128, 1, 1));

    // A magnified slot 48 points wide shows 48 bars for its frame's 50 points.
    layout.relayout(48 + 8 * 4, 1.0); // window slots 2..7, slot 4 grows by 40
    // Pointer 48 + 32 = 80 puts the window on slots 2 … 7, with slot 4 at its peak, 8 + 40 = 48
    // wide.
    ASSERT_DOUBLE_EQ(layout.rect(4).width(), 48);
    const QRectF s4 = layout.rect(4);
    // Clipping to the slot's own width minus one keeps its neighbours' bars out of the count.
    wave = band::waveform(layout, in, rect, QRectF(s4.x(), 0, s4.width() - 1, 500), 800);
    int inSlot = 0;
    for (const QRectF& bar : wave.bars)
        inSlot += bar.x() >= s4.x() && bar.x() < s4.right();
    EXPECT_EQ(inSlot, 48);

    // A −2 s offset: the waveform starts at data index 0 at the track's left end.
    FWTTimelineSlots early = row(100, 50);
    in.offset = -2;
    // Origin 50 with a −2 s offset puts data index 0 at slot 0's x; the count stays at 80 bars.
    wave = band::waveform(early, in, rect, everything, 800);
    ASSERT_FALSE(wave.bars.empty());
    EXPECT_DOUBLE_EQ(wave.bars.front().x(), early.rect(0).x());
    EXPECT_DOUBLE_EQ(wave.bars.front().height(), 1); // index 0: min 128, max 129
    EXPECT_EQ(wave.bars.size(), 80u);
}

TEST(TimelineBandLayout, TheAudioPlayheadMarksThePlayedPoint) {
    band::WaveformInputs in;
    in.frameRate = 10;
    in.minima = QByteArray(1000, char(120));
    in.maxima = QByteArray(1000, char(136));
    in.shadowRunning = true;
    in.shadowTime = 0.35; // frame 3 and a half: data index 175
    FWTTimelineSlots layout = row(40);
    // 0.35 s at 10 fps is frame 3.5. The playhead is expected at x 69, one point wide and 38 high,
    // from trunc(121.5 − 19) = 102.
    const auto wave = band::waveform(layout, in, QRectF(48, 100, 800, 43), QRectF(0, 0, 800, 300), 800);
    ASSERT_TRUE(wave.playhead.has_value());
    // Slot 3 spans x 64..72; index 175 is the fifth point, x 64 + 4 = 68 is index 175, 69 → 181.
    EXPECT_EQ(*wave.playhead, QRectF(69, std::trunc(121.5 - 19), 1, 38));
    // The playhead appears only while the shadow runs.
    in.shadowRunning = false;
    EXPECT_FALSE(band::waveform(layout, in, QRectF(48, 100, 800, 43), QRectF(0, 0, 800, 300), 800).playhead);
}

TEST(TimelineBandLayout, MediaPiecesTileFromTheStartAndRestartAtEverySecond) {
    band::PieceInputs in;
    in.thumbnailWidth = 96;
    in.thumbnailHeight = 72;
    in.frameRate = 10;
    in.duration = 3;
    const double tileW = band::tileWidth(in);
    // The tile keeps the thumbnail's 96 : 72 shape at 30.5 points high, about 40.67 wide.
    EXPECT_NEAR(tileW, 96.0 / 72 * 30.5, 1e-9);
    FWTTimelineSlots layout = row(200);
    // Three seconds at 10 fps is 30 slots, 240 points, starting half a point right of slot 0 at
    // 40.
    const QRectF t(40.5, 100, 240, 40);
    const auto pieces = band::pieces(layout, in, t, QRectF(0, 0, 2000, 500), 0, 2000);
    ASSERT_FALSE(pieces.empty());
    // The first piece starts 4 points in; pieces are cut at each whole second (80 points).
    EXPECT_DOUBLE_EQ(pieces.front().rect.x(), 40 + 4 + 0.5);
    // Each piece must end by the next whole-second line, 80 points apart, and carry a time within
    // the 3 s duration.
    for (const auto& p : pieces) {
        const double seconds = (p.rect.x() - 0.5 - 40) / 80;
        EXPECT_LE(p.rect.right(), 40 + 80 * (std::floor(seconds + 1e-9) + 1) + 1e-9) << p.rect.x();
        EXPECT_GE(p.time, 0);
        EXPECT_LT(p.time, 3);
    }
    // The last piece stops 4 points before the rect's right end, just as the first starts 4 points
    // in.
    EXPECT_LE(pieces.back().rect.right(), 40 + 240 - 4 + 1e-9);
}

TEST(TimelineBandLayout, AZeroThumbnailSizeDrawsNoPiecesAndEnds) {
    band::PieceInputs in;
    in.frameRate = 25;
    in.duration = 10;
    FWTTimelineSlots layout = row(400);
    // A zero width, a zero height, or both.
    for (auto size : {std::pair{0.0, 72.0}, std::pair{96.0, 0.0}, std::pair{0.0, 0.0}}) {
        in.thumbnailWidth = size.first;
        in.thumbnailHeight = size.second;
        EXPECT_EQ(band::tileWidth(in), 0);
        // A tile width of 0 must give an empty list, and the call must return, for every zero
        // case.
        EXPECT_TRUE(band::pieces(layout, in, QRectF(40.5, 100, 2000, 40), QRectF(0, 0, 3000, 500), 0, 3000).empty());
    }
}
