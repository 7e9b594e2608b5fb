// The settings overlays' maths as tables: the tilt-shift handles (heights, a handle dragged
// back to a blur distance, the 100-pixel minimum between focus points, restoring from stored
// vectors) and the remote camera's markers (placement, coinciding markers, checked reports).
#include "FWTOCPOverlayTextureGenerator.h"
#include "FWTTiltShiftOverlayTextureGenerator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

std::string str(QPointF p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

// Movie 1000 × 600 (maxH 420), shown 1:1 at the origin.
class TiltShiftOverlayTest : public ::testing::Test {
protected:
    void SetUp() override { overlay.setMovieSize(QSizeF(1000, 600)); }
    const QRectF movieRect{0, 0, 1000, 600};
    FWTTiltShiftOverlayTextureGenerator overlay;
};

TEST_F(TiltShiftOverlayTest, HandleHeightsAndPositions) {
    EXPECT_DOUBLE_EQ(overlay.maxHeightValueForBlurHandles(), 420);
    struct Case {
        double blur;
        double height;
    } heights[] = {{0.5, 30}, {1.0, 95}, {2.0, 225}, {3.5, 420}};
    for (const Case& c : heights) {
        overlay.setBlurDistance(c.blur);
        EXPECT_DOUBLE_EQ(overlay.heightValueForBlurHandles(), c.height) << c.blur;
    }
    overlay.setBlurDistance(1.0);
    overlay.setPointOne(QPointF(200, 300));
    overlay.setPointTwo(QPointF(600, 300));
    EXPECT_EQ(overlay.pointThree(), QPointF(400, 395));
    EXPECT_EQ(overlay.pointFour(), QPointF(400, 205));
    // The published vectors are normalised with y from the bottom.
    EXPECT_EQ(overlay.vectorOne(), QPointF(0.2, 0.5));
    EXPECT_EQ(overlay.vectorTwo(), QPointF(0.6, 0.5));
    // A vertical band: handles to the sides.
    overlay.setPointTwo(QPointF(200, 500));
    EXPECT_EQ(overlay.pointThree(), QPointF(105, 400));
    EXPECT_EQ(overlay.pointFour(), QPointF(295, 400));
}

TEST_F(TiltShiftOverlayTest, DraggingAHandleSetsTheBlurDistance) {
    overlay.setPointOne(QPointF(200, 300));
    overlay.setPointTwo(QPointF(600, 300));
    struct Case {
        QPointF mouse;
        double blur;
    } cases[] = {
        {{400, 800}, 3.5}, // 500 px away: limited to maxH
        {{400, 300}, 0.5}, // on the line
        {{400, 395}, 1.0}, // at the handle of blur distance 1
        {{400, 205}, 1.0}, // the other side alike
        {{400, 320}, 0.5}, // inside the 30 px minimum
    };
    for (const Case& c : cases) {
        overlay.calculateBlurHandleHeightForMousePosition(c.mouse);
        EXPECT_NEAR(overlay.blurDistance(), c.blur, 1e-6) << str(c.mouse);
    }
    // Through the mouse: grab handle three and drag it.
    overlay.setBlurDistance(1.0);
    overlay.calculateBlurHandlePositions();
    overlay.mouseDownWithEvent(nullptr, QPointF(400, 395), movieRect, movieRect);
    EXPECT_TRUE(overlay.isDraggingPointThree());
    EXPECT_TRUE(overlay.mouseDraggedWithEvent(nullptr, QPointF(400, 560), movieRect, movieRect));
    EXPECT_NEAR(overlay.blurDistance(), 3.0 / 390 * (260 - 30) + 0.5, 1e-6);
    EXPECT_EQ(overlay.pointThree(), QPointF(400, 560));
    overlay.mouseUpWithEvent(nullptr);
    EXPECT_FALSE(overlay.isDraggingPointThree());
}

TEST_F(TiltShiftOverlayTest, FocusPointsStayAHundredPixelsApart) {
    const QPointF q(500, 300);
    const QRectF area(0, 0, 1000, 600);
    struct Case {
        const char* what;
        QPointF p, mouse, expected;
    } cases[] = {
        {"far enough", {700, 300}, {700, 300}, {700, 300}},
        {"50 px away, pushed to 100 towards the mouse", {550, 300}, {550, 300}, {600, 300}},
        {"diagonal", {530, 340}, {530, 340}, {560, 380}},
        {"on the other point", {500, 300}, {500, 300}, {FLT_MAX, FLT_MAX}},
        {"straight up", {500, 250}, {500, 250}, {500, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlay.modifiedDestinationPointForPoint(c.p, q, c.mouse, area), c.expected) << c.what;
    // Q near the top: the 100 px point straight up would leave the picture; the nearest
    // crossing of the circle with the margin line y = 8 is taken.
    const QPointF nearTop(500, 50);
    const QPointF t = overlay.modifiedDestinationPointForPoint(QPointF(500, 20), nearTop, QPointF(500, 0), area);
    EXPECT_EQ(t, QPointF(std::round(500 - std::sqrt(10000 - 42 * 42)), 8)) << str(t);
}

TEST_F(TiltShiftOverlayTest, DraggingOntoTheOtherPointLeavesItWhereItWas) {
    overlay.setPointOne(QPointF(200, 300));
    overlay.setPointTwo(QPointF(600, 300));
    overlay.mouseDownWithEvent(nullptr, QPointF(200, 300), movieRect, movieRect);
    ASSERT_TRUE(overlay.isDraggingPointOne());
    overlay.mouseDraggedWithEvent(nullptr, QPointF(560, 300), movieRect, movieRect);
    EXPECT_EQ(overlay.pointOne(), QPointF(500, 300)); // 100 px short of point two
    overlay.mouseDraggedWithEvent(nullptr, QPointF(600, 300), movieRect, movieRect);
    EXPECT_EQ(overlay.pointOne(), QPointF(500, 300));
}

TEST_F(TiltShiftOverlayTest, MouseDownOutsideEveryPointGrabsNothing) {
    overlay.setPointOne(QPointF(200, 300));
    overlay.setPointTwo(QPointF(600, 300));
    overlay.updateTextureForMovieRect(movieRect);
    EXPECT_FALSE(overlay.mouseDownWithEvent(nullptr, QPointF(900, 50), movieRect, movieRect));
    EXPECT_FALSE(overlay.isDraggingPointOne() || overlay.isDraggingPointTwo() || overlay.isDraggingPointThree()
                 || overlay.isDraggingPointFour());
}

// Stored vectors come from documents and presets: outside input.
TEST_F(TiltShiftOverlayTest, RestoringChecksTheStoredVectors) {
    struct Case {
        const char* what;
        QPointF one, two;
        QPointF expectedOne, expectedTwo; // normalised, as published
    } cases[] = {
        {"good values", {0.25, 0.5}, {0.75, 0.5}, {0.25, 0.5}, {0.75, 0.5}},
        {"outside [0, 1]", {-0.1, 0.5}, {0.9, 0.9}, {0.2, 0.2}, {0.8, 0.8}},
        {"not a number", {std::nan(""), 0.5}, {0.9, 0.9}, {0.2, 0.2}, {0.8, 0.8}},
        {"coinciding", {0.5, 0.5}, {0.5, 0.5}, {0.2, 0.2}, {0.8, 0.8}},
        {"nearly coinciding", {0.5, 0.5}, {0.5000001, 0.5}, {0.2, 0.2}, {0.8, 0.8}},
    };
    for (const Case& c : cases) {
        overlay.restoreInterfaceWithVectorOne(c.one, c.two, 1.0);
        EXPECT_NEAR(overlay.vectorOne().x(), c.expectedOne.x(), 1e-9) << c.what;
        EXPECT_NEAR(overlay.vectorOne().y(), c.expectedOne.y(), 1e-9) << c.what;
        EXPECT_NEAR(overlay.vectorTwo().x(), c.expectedTwo.x(), 1e-9) << c.what;
        EXPECT_NEAR(overlay.vectorTwo().y(), c.expectedTwo.y(), 1e-9) << c.what;
        for (QPointF handle : {overlay.pointThree(), overlay.pointFour()})
            EXPECT_TRUE(std::isfinite(handle.x()) && std::isfinite(handle.y())) << c.what;
    }
    // (0.2, 0.2) and (0.8, 0.8) in movie pixels, y from the top.
    EXPECT_EQ(overlay.pointOne(), QPointF(200, 480));
    EXPECT_EQ(overlay.pointTwo(), QPointF(800, 120));
    overlay.restoreInterfaceWithVectorOne({0.2, 0.5}, {0.8, 0.5}, HUGE_VAL);
    EXPECT_EQ(overlay.blurDistance(), 1.0);
}

// Coordinate maps of the base, as the overlay uses them (margin 8 for the tilt-shift points).
TEST_F(TiltShiftOverlayTest, CoordinateMaps) {
    const QRectF shown(100, 50, 500, 300); // the movie drawn at half size, offset
    struct Case {
        QPointF mouse, clamped, raw;
    } cases[] = {
        {{100, 50}, {8, 8}, {0, 0}},
        {{350, 200}, {500, 300}, {500, 300}},
        {{700, 400}, {992, 592}, {1200, 700}},
    };
    for (const Case& c : cases) {
        QPointF raw;
        EXPECT_EQ(overlay.pointInMovieForMousePosition(c.mouse, shown, &raw), c.clamped) << str(c.mouse);
        EXPECT_EQ(raw, c.raw) << str(c.mouse);
    }
    EXPECT_EQ(overlay.vectorForPoint(QPointF(250, 150)), QPointF(0.25, 0.75));
    EXPECT_EQ(overlay.pointForVector(QPointF(0.25, 0.75)), QPointF(250, 150));
    EXPECT_EQ(overlay.pointForVector(QPointF(0, 1)), QPointF(8, 8));
}

class OCPOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        overlay.setMovieSize(QSizeF(1000, 500));
        overlay.setClock([this] { return now; });
        overlay.setMarkerImages(QImage(), QImage(100, 100, QImage::Format_ARGB32), QImage(),
                                QImage(60, 60, QImage::Format_ARGB32));
        overlay.updateWithFocusPointOfInterest({0.5, 0.5});
        overlay.updateWithExposurePointOfInterest({0.5, 0.5});
    }
    double now = 100.0;
    const QRectF movieRect{0, 0, 1000, 500};
    FWTOCPOverlayTextureGenerator overlay;
};

TEST_F(OCPOverlayTest, CoincidingMarkersAreSplitWhenFocusIsSupported) {
    EXPECT_EQ(overlay.focusPoint(), QPointF(500, 250));
    EXPECT_EQ(overlay.exposurePoint(), QPointF(500, 250));
    overlay.setFocusSupported(true);
    EXPECT_EQ(overlay.focusPoint(), QPointF(450, 250));    // half the 100 px active focus image
    EXPECT_EQ(overlay.exposurePoint(), QPointF(530, 250)); // half the 60 px exposure image
    EXPECT_EQ(overlay.focusPointOfInterest(), QPointF(0.45, 0.5));
    EXPECT_EQ(overlay.exposurePointOfInterest(), QPointF(0.53, 0.5));
    EXPECT_FALSE(overlay.readjustPointsOfInterestIfNecessary()); // apart now
}

TEST_F(OCPOverlayTest, ReportsWhileTheMarkersCoincideAreShifted) {
    // Equal points of interest, focus supported: a focus report lands half a marker left.
    FWTOCPOverlayTextureGenerator fresh;
    fresh.setMovieSize(QSizeF(1000, 500));
    fresh.setMarkerImages(QImage(), QImage(100, 100, QImage::Format_ARGB32), QImage(), QImage());
    fresh.setFocusSupported(true);
    fresh.setFocusPointOfInterest({0.5, 0.5});
    fresh.setExposurePointOfInterest({0.5, 0.5});
    EXPECT_TRUE(fresh.updateWithFocusPointOfInterest({0.3, 0.4}));
    EXPECT_EQ(fresh.focusPoint(), QPointF(250, 200));
    EXPECT_EQ(fresh.focusPointOfInterest(), QPointF(0.25, 0.4));
    // A report equal to what is stored changes nothing.
    fresh.updateTextureForMovieRect(movieRect);
    EXPECT_FALSE(fresh.updateWithFocusPointOfInterest({0.25, 0.4}));
    EXPECT_FALSE(fresh.isTextureDirty());
}

// Points from the camera are outside input.
TEST_F(OCPOverlayTest, CameraReportsAreCheckedAndClamped) {
    struct Case {
        QPointF reported;
        bool taken;
        QPointF stored;
    } cases[] = {
        {{0.2, 0.7}, true, {0.2, 0.7}},
        {{1.5, -3}, true, {1, 0}},
        {{std::nan(""), 0.5}, false, {1, 0}},
        {{0.5, HUGE_VAL}, false, {1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlay.updateWithExposurePointOfInterest(c.reported), c.taken) << str(c.reported);
        EXPECT_EQ(overlay.exposurePointOfInterest(), c.stored) << str(c.reported);
        EXPECT_TRUE(std::isfinite(overlay.exposurePoint().x()) && std::isfinite(overlay.exposurePoint().y()));
    }
    EXPECT_EQ(overlay.exposurePoint(), QPointF(1000, 0));
}

TEST_F(OCPOverlayTest, DraggingStopsAtTheEdgeAndFlashesEndAfterHalfASecond) {
    overlay.setFocusSupported(true);
    ASSERT_TRUE(overlay.mouseDownWithEvent(nullptr, overlay.exposurePoint(), movieRect, movieRect));
    ASSERT_TRUE(overlay.isDraggingExposurePoint());
    overlay.flashExposureImage(); // no flash while dragging
    EXPECT_FALSE(overlay.isFlashingExposureImage());
    overlay.mouseDraggedWithEvent(nullptr, QPointF(1400, -20), movieRect, movieRect);
    EXPECT_EQ(overlay.exposurePoint(), QPointF(1000, 0));
    EXPECT_EQ(overlay.exposurePointOfInterest(), QPointF(1, 0));
    overlay.mouseUpWithEvent(nullptr);
    overlay.flashFocusImage();
    EXPECT_TRUE(overlay.isFlashingFocusImage());
    now += 0.4;
    overlay.renderForMovieRect(movieRect);
    EXPECT_TRUE(overlay.isFlashingFocusImage());
    now += 0.2;
    overlay.renderForMovieRect(movieRect);
    EXPECT_FALSE(overlay.isFlashingFocusImage());
    // Without focus support the focus marker cannot be grabbed.
    overlay.setFocusSupported(false);
    overlay.mouseDownWithEvent(nullptr, overlay.focusPoint(), movieRect, movieRect);
    EXPECT_FALSE(overlay.isDraggingFocusPoint());
}

} // namespace
