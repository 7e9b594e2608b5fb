// The timeline painted into QImages: frame cells (selected, dirty, numbered), the current
// frame and onion-skin columns, ruler lines and labels, markers, and the playhead.
#include "FWTTimelineViewTestSupport.h"

#include <QScrollArea>

#include <QScrollBar>

using namespace fwtimelinetest;

namespace {

class TimelinePainting : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(900, 140);
        view.setKeyWindowOverride(true);
        // Laid out at its size without appearing on any screen.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }
    void connect() { view.setStopMotionMovie(&doc.movie); }
    // The middle of a frame cell's inner area, and a point above the frame band in its column.
    QPointF cellMiddle(int position) const {
        const QRectF s = view.frameSlots().rect(view.originIndex() + position);
        return {s.x() + s.width() / 2, view.rectForCaptureTrack().y() + 2 + s.height() / 2};
    }
    QPointF aboveFrames(int position) const {
        const QRectF s = view.frameSlots().rect(view.originIndex() + position);
        return {s.x() + s.width() / 2, FWTTimelineGeometry::topOf(view.rectForCaptureTrack()) + 10};
    }
    static QColor imageMiddle(const QImage& image) { return image.pixelColor(1, image.height() / 2); }
    static void expectNear(const QColor& got, const QColor& want, int tolerance, const char* what) {
        EXPECT_NEAR(got.red(), want.red(), tolerance) << what;
        EXPECT_NEAR(got.green(), want.green(), tolerance) << what;
        EXPECT_NEAR(got.blue(), want.blue(), tolerance) << what;
    }

    MagnificationDefaults defaults{false, 1.0};
    Document doc{25};
    FWTTimelineView view;
};

} // namespace

TEST_F(TimelinePainting, SelectedAndDirtyCellsShowTheirGradients) {
    doc.capture(12);
    DirtyRange preview;
    doc.movie.setTheDXPreviewMovie(&preview);
    connect();
    doc.movie.setSelectionStart(3);
    doc.movie.setSelectionEnd(5);
    preview.setRange(7, 9);

    const Picture picture(view);
    const FWTTimelinePalette& palette = view.palette();
    const QColor normal = imageMiddle(palette.frameBackgroundImage);
    const QColor selected = imageMiddle(palette.frameBackgroundSelectedImage);
    const QColor dirty = imageMiddle(palette.frameBackgroundDirtyImage);
    ASSERT_NE(selected, normal);
    ASSERT_GT(dirty.red(), dirty.blue());
    // Frames 3 … 5 are positions 2 … 4; positions 7 and 8 are dirty.
    const std::pair<int, QColor> cells[] = {{0, normal}, {1, normal}, {2, selected}, {3, selected}, {4, selected},
                                            {5, normal}, {6, normal}, {7, dirty},    {8, dirty},    {9, normal}};
    for (const auto& [position, colour] : cells) {
        SCOPED_TRACE(position);
        expectNear(picture.at(cellMiddle(position).x(), cellMiddle(position).y()), colour, 6, "cell");
    }
    doc.movie.setTheDXPreviewMovie(nullptr);
}

TEST_F(TimelinePainting, CurrentFrameAndOnionSkinColumnsFadeByFivePercent) {
    doc.capture(10);
    connect();
    doc.movie.deselect();
    doc.movie.setCutPoint(0);
    const Picture bare(view);
    FWTCaptureTrack* capture = doc.movie.theCaptureTrack();
    ASSERT_NE(capture, nullptr);
    capture->setSkinCount(5);
    capture->setIsOnionSkinning(true);
    // Cut point 0: neither a current frame column nor skins.
    EXPECT_EQ(Picture(view).image, bare.image);

    doc.movie.setCutPoint(3);
    const Picture skins(view);
    skins.save(QStringLiteral("onion-skins"));
    // Over the background, a white column of alpha a lifts each channel by a × (255 − bg).
    const auto alphaAt = [&](int position) {
        const QPointF p = aboveFrames(position);
        const double bg = bare.at(p.x(), p.y()).green();
        return (skins.at(p.x(), p.y()).green() - bg) / (255 - bg);
    };
    // Cut point 3: the current frame is position 2; five skins leave only positions 1 and 0.
    EXPECT_NEAR(alphaAt(2), 0.45, 0.01);
    EXPECT_NEAR(alphaAt(1), 0.40, 0.01);
    EXPECT_NEAR(alphaAt(0), 0.35, 0.01);
    EXPECT_NEAR(alphaAt(3), 0.0, 0.005);
    EXPECT_NEAR(alphaAt(5), 0.0, 0.005);
}

TEST_F(TimelinePainting, RulerLinesAtEverySecondWithTimesOrFrameNumbers) {
    doc.capture(120);
    connect();
    const QRectF ruler = view.rectForRuler();
    const double y = ruler.y() + 2;
    // The lines are found against the same strip painted at a frame rate without whole
    // seconds in view (no ruler drawing at all).
    const auto lineAt = [&](const Picture& picture, int position) {
        const double x = view.frameSlots().rect(view.originIndex() + position).x();
        return std::pair{picture.at(x, y).value(), picture.at(x + 1, y).value()};
    };
    // The text of a label: bright pixels right of the line, inside the ruler.
    const auto labelWidth = [&](const Picture& picture, int position) {
        const double x = view.frameSlots().rect(view.originIndex() + position).x() + 4;
        int right = -1;
        for (int dx = 0; dx < 60; ++dx)
            for (int dy = 1; dy < 12; ++dy)
                if (picture.at(x + dx, ruler.y() + dy).value() > 200)
                    right = dx;
        return right + 1;
    };
    const Picture times(view);
    times.save(QStringLiteral("ruler-times"));
    const double x12 = view.frameSlots().rect(12).x();
    const int background = times.at(x12, y).value();
    for (int position : {0, 25, 50, 75}) {
        SCOPED_TRACE(position);
        const auto [dark, light] = lineAt(times, position);
        EXPECT_LT(dark, background - 20);
        EXPECT_GT(light, dark);
        EXPECT_GT(labelWidth(times, position), 15);
    }
    // Between seconds no line and no label.
    for (int position : {12, 13, 37}) {
        const auto [dark, light] = lineAt(times, position);
        EXPECT_NEAR(dark, background, 12);
        EXPECT_NEAR(light, background, 12);
        EXPECT_EQ(labelWidth(times, position), 0);
    }

    // Frames mode: five digits, wider than "00:01".
    view.setIsTimeUnitFrames(true);
    const Picture frames(view);
    EXPECT_GT(labelWidth(frames, 25), labelWidth(times, 25));
    EXPECT_NE(frames.image, times.image);
}

TEST_F(TimelinePainting, MarkersSpanTheirFramesWithToolTips) {
    doc.capture(60);
    connect();
    doc.addMarker(10, 20, QStringLiteral("Walk"), 3, QStringLiteral("The walk cycle"));
    doc.addMarker(30, 32, QStringLiteral("Jump"), 0);
    ASSERT_EQ(view.rectForMarkers().height(), 13);
    const Picture picture(view);
    const QRectF k = view.rectForMarkers();
    const double xs = view.frameSlots().rect(10).x();
    const double xe = view.frameSlots().rect(19).right();
    // The span is tinted with the marker colour; beyond it the band shows the background.
    const QColor inside = picture.at((xs + xe) / 2, k.y() + 2);
    const QColor outside = picture.at(xe + 40, k.y() + 2);
    EXPECT_NE(inside, outside);
    EXPECT_GT(inside.green(), outside.green()); // colour 3 is green
    // Start and end lines run through the frame band.
    const double frameY = view.rectForCaptureTrack().y() + 12;
    EXPECT_NE(picture.at(xs + 0.5, frameY), picture.at(xs + 0.5 - 8, frameY + 0));
    ASSERT_EQ(view.markerToolTips().size(), 1u);
    EXPECT_EQ(view.markerToolTips().front().second, QStringLiteral("The walk cycle"));
    EXPECT_NEAR(view.markerToolTips().front().first.x(), xs + 0.5, 1e-9);
    EXPECT_NEAR(view.markerToolTips().front().first.width(), xe - xs, 1e-9);
}

TEST_F(TimelinePainting, CutPointLineAndPlayhead) {
    doc.capture(30);
    connect();
    doc.movie.setCutPoint(10);
    const Picture picture(view);
    const double x = view.frameSlots().rect(9).right();
    EXPECT_EQ(view.rectForPlayhead(), QRectF(x - 5, view.rectForCaptureTrack().y() - 12, 11, 12));
    // The line above the frames is darker than its surroundings.
    const double y = FWTTimelineGeometry::topOf(view.rectForCaptureTrack()) + 20;
    EXPECT_LT(picture.at(x + 0.5, y).value(), picture.at(x + 4, y).value());
    // The handle hangs below the frame band, over the ruler.
    const QColor handle = picture.at(x, view.rectForCaptureTrack().y() - 7);
    EXPECT_GT(handle.value(), picture.at(x + 30, view.rectForCaptureTrack().y() - 7).value());
}

TEST_F(TimelinePainting, MagnifiedCellsShowNumbersScaledToTheirWidth) {
    MagnificationDefaults on(true, 1.0);
    doc.capture(150);
    connect();
    doc.movie.deselect();
    // Frame numbers, not frames within the second.
    doc.movie.setIsTimeUnitFrames(true);
    // Fully magnified around position 4 (frame 5) and around position 99 (frame 100).
    view.setMagnifying(true);
    view.magnificationAnimation()->setCurrentTime(500);
    view.magnificationAnimation()->stop();
    view.validateMagnificationFactor();
    ASSERT_DOUBLE_EQ(view.magnificationFactor(), 1.0);
    const auto inkWidth = [&](int position) {
        view.setLastMouseMovedPoint(QPointF(48 + 8 * position, 30));
        view.relayoutFrames(view.lastMouseMovedPoint());
        const QRectF cell = view.frameSlots().rect(position).translated(0, view.rectForCaptureTrack().y() + 2);
        EXPECT_DOUBLE_EQ(cell.width(), 48);
        const Picture picture(view);
        picture.save(QStringLiteral("magnified-%1").arg(position));
        // Dark number pixels in the lower 40 % of the cell (the picture sits above them).
        int left = 1000, right = -1;
        for (int dx = 3; dx < 45; ++dx)
            for (int dy = 2; dy < int(cell.height() * 0.4); ++dy)
                if (picture.at(cell.x() + dx, cell.y() + dy).value() < 90) {
                    left = std::min(left, dx);
                    right = std::max(right, dx);
                }
        return right - left + 1;
    };
    const int five = inkWidth(4);     // "5" at size 21
    const int hundred = inkWidth(99); // "100" at size 14
    EXPECT_GT(five, 8);
    // Three digits at two thirds of the size: wider than one digit, narrower than three of them.
    EXPECT_GT(hundred, five * 3 / 2);
    EXPECT_LT(hundred, 3 * five);
}

TEST_F(TimelinePainting, AViewWithoutAMovieShowsBackgroundAndAnEmptyRuler) {
    view.setStopMotionMovie(nullptr);
    EXPECT_EQ(view.rectForPlayhead(), QRectF());
    EXPECT_EQ(view.rectForMarkers().height(), 0);
    const Picture picture(view);
    EXPECT_NE(picture.at(100, 5), QColor(Qt::black));
}

TEST_F(TimelinePainting, MediaPicturesFadeTowardsTheMagnifiedZoneFromBothSides) {
    // Left of the zone the mask is opaque at its left edge, right of it at its right edge,
    // so the pictures on both sides fade out as they near the zone.
    const QImage& left = view.palette().fadeOutGradientImage;
    const QImage& right = view.palette().fadeInGradientImage;
    ASSERT_EQ(left.size(), QSize(30, 31));
    ASSERT_EQ(right.size(), QSize(30, 31));
    EXPECT_GT(left.pixelColor(0, 15).alpha(), 240);
    EXPECT_LT(left.pixelColor(29, 15).alpha(), 15);
    EXPECT_LT(right.pixelColor(0, 15).alpha(), 15);
    EXPECT_GT(right.pixelColor(29, 15).alpha(), 240);
}

TEST_F(TimelinePainting, TheStripFollowsTheViewportWhenTheWindowGivesItsHeight) {
    // The window gives the timeline the height it asks for (its bands plus the scroll bar
    // once the movie is wider than the view); the viewport shrinks after the content was
    // laid out at the old height, and the strip must move down with it.
    view.setAdjustHeightHandler([this](double h) { view.resize(view.width(), int(std::ceil(h))); });
    view.resize(600, 140);
    doc.capture(300);
    connect();
    doc.movie.deselect();
    platform::testing::spinOnce();
    ASSERT_TRUE(view.horizontalScrollBar()->isVisible());
    const double needed = FWTTimelineGeometry::topOf(view.rectForForegroundTrack()) + 5;
    EXPECT_EQ(view.viewport()->height(), int(needed));
    EXPECT_EQ(view.contentSize().height(), view.viewport()->height());
    view.scrollToX(0);
    const Picture picture(view);
    picture.save(QStringLiteral("with-scroll-bar"));
    // The cells are painted inside the viewport, in the normal frame colour.
    const QPointF cell = cellMiddle(3);
    const QColor normal = imageMiddle(view.palette().frameBackgroundImage);
    expectNear(picture.at(cell.x(), cell.y()), normal, 6, "cell");
}

TEST_F(TimelinePainting, InAResizingContainerTheStripTakesExactlyTheHeightGiven) {
    // As the document window holds it: in a scroll area that sizes its widget, at the height
    // the timeline asked for. The strip must not be taller than the area (its bottom rows,
    // where the frames are, would then lie below what shows).
    doc.capture(20);
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setFrameShape(QFrame::NoFrame);
    auto* timeline = new FWTTimelineView;
    area.setWidget(timeline);
    timeline->setKeyWindowOverride(true);
    timeline->setAdjustHeightHandler([&](double h) { area.setFixedHeight(int(std::ceil(h))); });
    area.resize(900, 200);
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.show();
    timeline->setStopMotionMovie(&doc.movie);
    platform::testing::spinOnce();
    const int needed = int(FWTTimelineGeometry::topOf(timeline->rectForForegroundTrack()) + 5);
    EXPECT_EQ(area.height(), needed);
    EXPECT_EQ(timeline->height(), needed);
    // A frame cell in the picture of the area: frame 3's middle, in the normal frame colour.
    const QRectF s = timeline->frameSlots().rect(2);
    const int x = int(s.center().x());
    const int y = int(needed - (timeline->rectForCaptureTrack().y() + 2 + s.height() / 2));
    const QColor normal = imageMiddle(timeline->palette().frameBackgroundImage);
    doc.movie.deselect();
    const QImage shot = area.grab().toImage();
    expectNear(shot.pixelColor(x, y), normal, 6, "cell");
    timeline->setStopMotionMovie(nullptr);
}
