/*
 * Tests the sidebar tab view's background gradient and its sliding page switch. The gradient's
 * lower stop is the set white or colour, and the upper one is a darker copy. A switch slides
 * snapshot images of the pages once the view has been drawn. The running animation can be driven
 * by time, which lets a test render a single frame. The application subclass adds a texture drawn
 * over its pages.
 */
#include "DXSidebarTabView.h"
#include "EventLoopSpin.h"
#include "FWTSidebarTabView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A page filled with one solid colour, so a rendered frame shows which page lies at each pixel.
QWidget* page(QColor color) {
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

class SidebarTabViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.addWidget(page(Qt::red));
        view.addWidget(page(Qt::green));
        view.addWidget(page(Qt::blue));
        view.resize(256, 300);
    }
    // The view enables animation only once it has drawn, so waiting for isAnimationEnabled marks
    // that first draw.
    void showAndDraw() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return view.isAnimationEnabled(); }));
    }
    // Renders the view into an opaque image for pixel checks at mid-height.
    QImage rendered() {
        QImage image(view.size(), QImage::Format_RGB32);
        view.render(&image);
        return image;
    }

    DXSidebarTabView view;
};

TEST(SidebarGradient, WhiteLevels) {
    DXSidebarTabView base;
    base.setBackgroundWhite(0.85f);
    QGradientStops stops = base.backgroundGradient();
    ASSERT_EQ(stops.size(), 2);
    // The upper stop is the white scaled by 0.965, as 0.85 × 0.965 = 0.82025. The lower stop is
    // the white itself.
    EXPECT_NEAR(stops[0].second.redF(), 0.82025, 1e-3);
    EXPECT_NEAR(stops[1].second.redF(), 0.85, 1e-3);

    FWTSidebarTabView application;
    application.setBackgroundWhite(0.85f);
    stops = application.backgroundGradient();
    // The application subclass darkens the upper stop more: 0.85 × 0.7 = 0.595.
    EXPECT_NEAR(stops[0].second.redF(), 0.595, 1e-3);
    EXPECT_NEAR(stops[1].second.redF(), 0.85, 1e-3);
    // A new view has white 0.86.
    FWTSidebarTabView fresh;
    EXPECT_NEAR(fresh.backgroundGradient()[1].second.redF(), 0.86, 1e-3);
}

TEST(SidebarGradient, ColourKeepsHueAndSaturation) {
    DXSidebarTabView view;
    const QColor colour = QColor::fromHsvF(0.6f, 0.5f, 0.8f);
    view.setBackgroundColor(colour);
    const QGradientStops stops = view.backgroundGradient();
    EXPECT_NEAR(stops[0].second.hsvHueF(), 0.6, 1e-2);
    EXPECT_NEAR(stops[0].second.hsvSaturationF(), 0.5, 1e-2);
    // A colour keeps its hue and saturation, and only its value is scaled by the same 0.965.
    EXPECT_NEAR(stops[0].second.valueF(), 0.8 * 0.965, 1e-2);
    EXPECT_EQ(stops[1].second.rgb(), colour.rgb());
}

TEST(SidebarDuration, FromTheWidth) {
    // Duration grows with width: 256 gives 150 and 512 gives 300. The true flag makes the 256 case
    // 750, five times as long.
    EXPECT_EQ(DXSidebarTabView::animationDurationForWidth(256, false), 150);
    EXPECT_EQ(DXSidebarTabView::animationDurationForWidth(256, true), 750);
    EXPECT_EQ(DXSidebarTabView::animationDurationForWidth(512, false), 300);
}

TEST_F(SidebarTabViewTest, SwitchBeforeTheFirstDrawIsImmediate) {
    // Before the first draw, a switch changes the page without animating.
    EXPECT_FALSE(view.isAnimationEnabled());
    view.selectTabViewItem(2);
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_FALSE(view.isAnimating());
}

TEST_F(SidebarTabViewTest, SwitchToTheShownPageDoesNothing) {
    showAndDraw();
    // Selecting the page already shown starts nothing.
    view.selectTabViewItem(0);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST_F(SidebarTabViewTest, LaterPageSlidesInFromTheRight) {
    showAndDraw();
    view.selectTabViewItem(1);
    ASSERT_TRUE(view.isAnimating());
    EXPECT_TRUE(view.slidesIn());
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(view.animationDuration(), 150);
    EXPECT_EQ(view.imageRect(), QRect(0, 0, 256, 300));
    // While the slide runs, the real page stays hidden and snapshot images are drawn in its place.
    EXPECT_FALSE(view.widget(1)->isVisible()); // the snapshots stand in for it

    // Ease-in: half the time, a quarter of the way.
    view.setAnimationCurrentTime(75);
    // 75 of 150 is t = 0.5, and a progress of 0.25 is t squared.
    EXPECT_NEAR(view.animationProgress(), 0.25, 1e-6);
    // The new page covers the right three quarters, the old page shows on the left.
    const QImage frame = rendered();
    EXPECT_EQ(QColor(frame.pixel(20, 150)), QColor(Qt::red));
    EXPECT_EQ(QColor(frame.pixel(250, 150)), QColor(Qt::green));

    // Reaching the full duration ends the animation and shows the real page.
    view.setAnimationCurrentTime(150);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_TRUE(view.widget(1)->isVisible());
}

TEST_F(SidebarTabViewTest, EarlierPageIsUncoveredByTheOldSlidingAway) {
    view.setCurrentIndex(2);
    showAndDraw();
    view.selectTabViewItem(0);
    ASSERT_TRUE(view.isAnimating());
    // Going to an earlier page does not slide the new one in. The old page slides away instead.
    EXPECT_FALSE(view.slidesIn());
    // Ease-out: half the time, three quarters of the way.
    view.setAnimationCurrentTime(75);
    // 1 − (1 − 0.5)² = 0.75.
    EXPECT_NEAR(view.animationProgress(), 0.75, 1e-6);
    const QImage frame = rendered();
    EXPECT_EQ(QColor(frame.pixel(20, 150)), QColor(Qt::red));   // new page uncovered
    EXPECT_EQ(QColor(frame.pixel(250, 150)), QColor(Qt::blue)); // old page still there
}

TEST_F(SidebarTabViewTest, NewSwitchEndsTheRunningOneFirst) {
    showAndDraw();
    view.selectTabViewItem(1);
    ASSERT_TRUE(view.isAnimating());
    // A switch during a running one keeps page 1 hidden and starts a new slide in to page 2.
    view.selectTabViewItem(2);
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_TRUE(view.slidesIn());
    EXPECT_FALSE(view.widget(1)->isVisible());
    // Stopping jumps to the end and shows the target page.
    view.stopAnimation();
    EXPECT_TRUE(view.widget(2)->isVisible());
}

TEST_F(SidebarTabViewTest, RunsToItsEndOnItsOwn) {
    showAndDraw();
    view.selectTabViewItem(1);
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !view.isAnimating(); }, std::chrono::seconds(3)));
    EXPECT_TRUE(view.widget(1)->isVisible());
}

TEST(FWTSidebarTabView, LaysTheTextureOverThePage) {
    FWTSidebarTabView view;
    view.setBackgroundWhite(1.0f);
    view.addWidget(new QWidget); // panels are transparent over the sidebar's background
    view.resize(64, 64);
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    bool textured = false;
    // With a white background and a transparent page, any non-white pixel in row 10 must come from
    // the texture.
    for (int x = 0; x < 64 && !textured; ++x) {
        textured = QColor(image.pixel(x, 10)) != QColor(Qt::white);
    }
    EXPECT_TRUE(textured);
}

} // namespace
