// The zoom steps, the fit factor and the scrolling that keeps the visible centre, and the zoom
// controller's menu actions and auto-zoom lock.
#include "FWTCompositorZoom.h"
#include "FWTCompositorZoomController.h"

#include <gtest/gtest.h>

using namespace FWTCompositorZoom;

TEST(FWTCompositorZoom, StepTable) {
    struct Case {
        double zoom, in, out;
    };
    for (const Case c : {Case{1.0, 1.5, 0.75}, Case{20.0, 20.0, 15.0}, Case{0.10, 0.25, 0.10}, Case{0.2, 0.25, 0.10},
                         Case{0.05, 0.10, 0.10}, Case{25.0, 20.0, 20.0}, Case{0.33, 0.5, 0.25}}) {
        EXPECT_DOUBLE_EQ(nextZoomStep(c.zoom), c.in) << c.zoom;
        EXPECT_DOUBLE_EQ(previousZoomStep(c.zoom), c.out) << c.zoom;
    }
    EXPECT_DOUBLE_EQ(zoomForMenuTag(504100), 1.0);
    EXPECT_DOUBLE_EQ(zoomForMenuTag(504050), 0.5);
    EXPECT_DOUBLE_EQ(zoomForMenuTag(52300), 3.0);
}

TEST(FWTCompositorZoom, FitFactorHonoursPixelAspectRatioAndBackingScale) {
    // 720×576 at pixel aspect ratio 10/11 shows 654 display points wide (the model truncates).
    const QSizeF display(654, 576);
    // A 400×300-point view: the height decides.
    EXPECT_DOUBLE_EQ(autoZoomFactorForRect(QSizeF(400, 300), display), 300.0 / 576.0);
    // The factor is in view points: at device pixel ratio 2 the same view fits the same factor,
    // which shows 100 % as 2 device pixels per display pixel.
    const double fit = autoZoomFactorForRect(QSizeF(654, 576), display);
    EXPECT_DOUBLE_EQ(fit, 1.0);
    EXPECT_EQ(zoomIntValue(fit, 2.0), 200);
    EXPECT_EQ(zoomIntValue(0.5, 2.0), 100);
    EXPECT_DOUBLE_EQ(autoZoomFactorForRect(QSizeF(400, 300), QSizeF()), 1.0);
}

TEST(FWTCompositorZoom, MovieIsCentredInALargerViewAndAtTheOriginInASmallerOne) {
    const QRectF zoomed = zoomedMovieViewRect(QRectF(0, 0, 640, 480), 0.5);
    EXPECT_EQ(zoomed, QRectF(0, 0, 320, 240));
    EXPECT_EQ(calculateMovieDrawingRect(zoomed, QSizeF(400, 300)), QRectF(40, 30, 320, 240));
    EXPECT_EQ(calculateMovieDrawingRect(zoomedMovieViewRect(QRectF(0, 0, 640, 480), 2.0), QSizeF(400, 300)),
              QRectF(0, 0, 1280, 960));
    EXPECT_TRUE(zoomedMovieViewRect(QRectF(), 2.0).isEmpty());
}

TEST(FWTCompositorZoom, FrameIsNeverSmallerThanTheVisibleArea) {
    EXPECT_EQ(calculateFrameSize(QRectF(0, 0, 320, 240), QSizeF(400, 300)), QSizeF(400, 300));
    EXPECT_EQ(calculateFrameSize(QRectF(0, 0, 1280, 960), QSizeF(400, 300)), QSizeF(1280, 960));
    EXPECT_EQ(calculateFrameSize(QRectF(0, 0, 1280.4, 100), QSizeF(400, 300)), QSizeF(1281, 300));
}

TEST(FWTCompositorZoom, ScrollingKeepsTheVisibleCentreOnThePicturePoint) {
    // 400×300 visible at (200, 150) of a 800×600 frame: centre (400, 300). Doubling the frame
    // puts the centre at (800, 600), so the visible rectangle starts at (600, 450).
    EXPECT_EQ(scrollForOldFrame(QRectF(200, 150, 400, 300), QSizeF(800, 600), QSizeF(1600, 1200)),
              QRectF(600, 450, 400, 300));
    // Shrinking to the visible size leaves nothing to scroll.
    EXPECT_EQ(scrollForOldFrame(QRectF(200, 150, 400, 300), QSizeF(800, 600), QSizeF(400, 300)),
              QRectF(0, 0, 400, 300));
    // Zooming out at the far edge: the visible rectangle stays inside the smaller frame.
    EXPECT_EQ(scrollForOldFrame(QRectF(400, 300, 400, 300), QSizeF(800, 600), QSizeF(600, 450)),
              QRectF(200, 150, 400, 300));
}

TEST(FWTCompositorZoomController, MenuActionsInDevicePixels) {
    FWTCompositorZoomController zoom;
    double scale = 1.0;
    zoom.setBackingScaleFunction([&] { return scale; });
    zoom.zoomIncrease();
    EXPECT_FALSE(zoom.isAutoZoom());
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 1.5f);
    zoom.zoomDecrease();
    zoom.zoomDecrease();
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 0.75f);
    EXPECT_EQ(zoom.zoomDescription(), QStringLiteral("Fixed at 75 %"));

    // At backing scale 2, 100 per cent is factor 0.5 and the title shows 100.
    scale = 2.0;
    zoom.zoomToActual();
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 0.5f);
    EXPECT_EQ(zoom.zoomIntValue(), 100);
    zoom.zoomByTag(504300);
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 1.5f);
    zoom.setZoomIntValue(50);
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 0.25f);
    zoom.zoomFitToWindow();
    EXPECT_TRUE(zoom.isAutoZoom());
    EXPECT_EQ(zoom.zoomDescription(), QStringLiteral("Variable at 50 %"));
}

TEST(FWTCompositorZoomController, LockFitsThePictureAndUnlockBringsTheFixedZoomBack) {
    FWTCompositorZoomController zoom;
    zoom.setIsAutoZoom(false);
    zoom.setZoomFactor(3.0f);
    zoom.setAutoZoomLocked(true);
    EXPECT_TRUE(zoom.isAutoZoom());
    bool checked = false;
    EXPECT_FALSE(zoom.validateMenuItem(FWTCompositorZoomController::FitToWindowTag, &checked));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(zoom.validateMenuItem(504100));
    zoom.setZoomFactor(0.8f); // the fit while locked
    zoom.setAutoZoomLocked(false);
    EXPECT_FALSE(zoom.isAutoZoom());
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 3.0f);
    EXPECT_TRUE(zoom.validateMenuItem(504100));

    // Auto zoom before the lock stays on after it.
    zoom.setIsAutoZoom(true);
    zoom.setAutoZoomLocked(true);
    zoom.setAutoZoomLocked(false);
    EXPECT_TRUE(zoom.isAutoZoom());
}
