// What the timeline repaints for each change of the model: bands around the changed slots
// for selection, cut point and frame view; the whole view for structure; nothing for a
// thumbnail nobody sees.
#include "FWTTimelineViewTestSupport.h"

#include "FWTVideoTrack.h"

#include <QSignalSpy>

#include <set>
#include <thread>

using namespace fwtimelinetest;

namespace {

class TimelineReactions : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(1200, 140);
        view.setKeyWindowOverride(true);
        // Laid out at its size without appearing on any screen.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        doc.capture(40);
        view.setStopMotionMovie(&doc.movie);
        // Every displayRequested rectangle is kept in order, so a test clears requests just before
        // the change it checks and then reads only what that change asked for.
        QObject::connect(&view, &FWTTimelineView::displayRequested, [this](const QRectF& r) { requests.push_back(r); });
    }
    // Band repaints are narrower than the content, so a rectangle at least as wide as the whole
    // content marks a full repaint.
    bool wholeViewRequested() const {
        for (const QRectF& r : requests)
            if (r.width() >= view.contentSize().width())
                return true;
        return false;
    }

    MagnificationDefaults defaults{true, 1.0};
    Document doc{25};
    FWTTimelineView view;
    std::vector<QRectF> requests;
};

} // namespace

// Moving the end from 10 to 12 yields two bands, one over the old selection 3…10 and one over the
// new 3…12; each starts half a band left of slot 3 and ends half a band right of its end slot.
TEST_F(TimelineReactions, ASelectionChangeRepaintsOnlyBandsAroundTheSelection) {
    doc.movie.setSelectionStart(3);
    doc.movie.setSelectionEnd(10);
    requests.clear();
    doc.movie.setSelectionEnd(12);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(wholeViewRequested());
    // Band width is the slot window width plus a margin of 76, centred on the slot it surrounds.
    const double w = view.frameSlots().windowWidth() + 76;
    const double x3 = view.frameSlots().rect(3).x();
    for (const QRectF& r : requests) {
        EXPECT_DOUBLE_EQ(r.x(), x3 - w / 2);
        EXPECT_LT(r.width(), view.contentSize().width() / 2);
    }
    const std::set<double> rights{requests[0].right(), requests[1].right()};
    EXPECT_EQ(rights,
              (std::set<double>{view.frameSlots().rect(10).x() + w / 2, view.frameSlots().rect(12).x() + w / 2}));
}

// The cut point requests bands around its old and new slots, each exactly one band wide.
TEST_F(TimelineReactions, CutPointAndFrameViewRepaintBandsAroundTheOldAndNewSlots) {
    requests.clear();
    doc.movie.setCutPoint(20);
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(wholeViewRequested());
    const double w = view.frameSlots().windowWidth() + 76;
    for (const QRectF& r : requests)
        EXPECT_DOUBLE_EQ(r.width(), w);

    requests.clear();
    doc.movie.setFrameView(5);
    EXPECT_FALSE(wholeViewRequested());
}

// Setting the animation to 500 and stopping it gives the full magnification; the mouse at x = 48 +
// 8 × 10 then magnifies slots 8 … 13.
TEST_F(TimelineReactions, ThumbnailsRepaintOnlyWhenTheirCellIsMagnified) {
    view.setMagnifying(true);
    view.magnificationAnimation()->setCurrentTime(500);
    view.magnificationAnimation()->stop();
    view.validateMagnificationFactor();
    view.setLastMouseMovedPoint(QPointF(48 + 8 * 10, 30));
    view.relayoutFrames(view.lastMouseMovedPoint());
    ASSERT_EQ(view.frameSlots().firstMagnifiedIndex(), 8);
    ASSERT_EQ(view.frameSlots().lastMagnifiedIndex(), 13);
    FWTCaptureTrack* capture = doc.movie.theCaptureTrack();
    auto& centre = platform::NotificationCenter::defaultCenter();
    const auto rendered = [&](QObject* track, int index) {
        requests.clear();
        centre.postNotificationName(FWTThumbnailRenderedNotification, track, {{FWTThumbnailIndex, index}});
        return requests.size();
    };
    // Indices 30 and 7 lie outside 8 … 13 and 5000 lies past the row, so none repaints; index 10
    // repaints the whole view once.
    EXPECT_EQ(rendered(capture, 30), 0u); // off screen of the magnified cells
    EXPECT_EQ(rendered(capture, 7), 0u);
    EXPECT_EQ(rendered(capture, 5000), 0u); // beyond the row
    EXPECT_EQ(rendered(capture, 10), 1u);
    EXPECT_TRUE(wholeViewRequested());
    // A notification from an object other than the capture track is ignored even for a magnified
    // index.
    QObject stranger;
    EXPECT_EQ(rendered(&stranger, 10), 0u);
}

TEST_F(TimelineReactions, StructuralChangesLayTheViewOut) {
    const double width = view.contentSize().width();
    requests.clear();
    // Capturing 300 more frames widens the content, and the slot count is recomputed for the new
    // width.
    doc.capture(300);
    EXPECT_TRUE(wholeViewRequested());
    EXPECT_GT(view.contentSize().width(), width);
    EXPECT_EQ(view.frameSlots().count(), FWTTimelineGeometry::slotCountForWidth(view.contentSize().width(), 0));

    // Markers open the marker band; the height the window is asked for follows.
    std::vector<double> heights;
    view.setAdjustHeightHandler([&](double h) { heights.push_back(h); });
    const double rulerY = view.rectForRuler().y();
    doc.addMarker(2, 5, QStringLiteral("A"), 1);
    // A first marker opens the 13-point marker band, which pushes the ruler down by that height.
    EXPECT_EQ(view.rectForRuler().y(), rulerY + 13);
    ASSERT_FALSE(heights.empty());

    // The time unit follows the movie.
    QSignalSpy unit(&view, &FWTTimelineView::isTimeUnitFramesChanged);
    doc.movie.setIsTimeUnitFrames(true);
    EXPECT_TRUE(view.isTimeUnitFrames());
    EXPECT_EQ(unit.count(), 1);

    // The zoom default re-lays the frame band.
    requests.clear();
    // A zoom of 2.0 makes the frame band 98 high and repaints the whole view.
    platform::UserDefaults::standardUserDefaults().setDouble(2.0, FWTTimelineZoomFactorDefaultsKey);
    EXPECT_EQ(view.rectForCaptureTrack().height(), 98);
    EXPECT_TRUE(wholeViewRequested());
}

TEST_F(TimelineReactions, TheDirtyRangeRepaintsFromTheRenderThread) {
    DirtyRange preview;
    doc.movie.setTheDXPreviewMovie(&preview);
    requests.clear();
    // Joining first makes sure the range was set before the check that nothing has been requested
    // yet.
    std::thread render([&] { preview.setRange(3, 9); });
    render.join();
    // Nothing was touched on that thread: the request arrives on the main thread.
    EXPECT_TRUE(requests.empty());
    // The request arrives only once the main event loop runs.
    platform::testing::spinUntil([&] { return !requests.empty(); });
    EXPECT_TRUE(wholeViewRequested());
    doc.movie.setTheDXPreviewMovie(nullptr);
}

TEST_F(TimelineReactions, DisconnectingStopsEveryObservation) {
    // After disconnecting, changes to the movie ask for no repaint, and the slot count still
    // follows the content width.
    view.setStopMotionMovie(nullptr);
    requests.clear();
    doc.movie.setCutPoint(3);
    doc.movie.setSelectionStart(1);
    doc.movie.setSelectionEnd(4);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(view.frameSlots().count(), FWTTimelineGeometry::slotCountForWidth(view.contentSize().width(), 0));
}
