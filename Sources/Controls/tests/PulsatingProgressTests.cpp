/*
 * Tests the cancelable pulsating overlay that a container shows over one of its cells, and the
 * indicator control that overlay uses. A request records its cell at once. The overlay appears on
 * the container only after the delay, as a direct child sized to the cell, and can be looked up
 * through the container. A newer request or a removal during the delay replaces the pending one,
 * and a click runs the cancel block once. The overlay then stops pulsing but stays until it is
 * removed. The indicator tests check that opacity fades in from 0 to 1 and back, and that stopping
 * lets a running fade reach 1.
 */
#include "DXPulsatingProgressIndicatorControl.h"
#include "EventLoopSpin.h"
#include "PulsatingProgress.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Makes a new 16x16 red image on each call. The tests pass the function itself as the image
// source, then compare the overlay's image with a second call.
QImage stopImage() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// A row of two buttons, as the transport bar's capture buttons.
class PulsatingProgressTest : public ::testing::Test {
protected:
    // Waiting for exposure makes the geometry and focus checks run against a shown, laid-out row.
    void SetUp() override {
        auto* layout = new QHBoxLayout(&row);
        first = new QPushButton(QStringLiteral("Capture"));
        second = new QPushButton(QStringLiteral("Record"));
        layout->addWidget(first);
        layout->addWidget(second);
        row.resize(200, 40);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    }
    // Counts only direct children of the overlay type, so the buttons and any deeper widgets are
    // never counted.
    int overlays() const {
        return int(
            row.findChildren<DXPulsatingProgressIndicatorControl*>(QString(), Qt::FindDirectChildrenOnly).size());
    }

    QWidget row;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    // Counts runs of the cancel block registered by each test.
    int cancels = 0;
};

TEST_F(PulsatingProgressTest, ShowsAfterTheDelayOverTheCell) {
    // The cell is known at once and the overlay only later. The 40 ms check in NewerRequestWins,
    // taken against delays of 0.02 and 0.06, treats this value as seconds.
    PulsatingProgress::displayCancelablePulsatingProgressForCell(&row, second, 0.05, stopImage, [this] { ++cancels; });
    EXPECT_EQ(PulsatingProgress::progressCell(&row), second);
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row), nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return PulsatingProgress::progressIndicator(&row) != nullptr; }));
    DXPulsatingProgressIndicatorControl* overlay = PulsatingProgress::progressIndicator(&row);
    EXPECT_EQ(overlay->geometry(), second->geometry());
    EXPECT_TRUE(overlay->isAnimating());
    EXPECT_EQ(overlay->image(), stopImage());
    // Focus can only be checked while the row's window is active, so an inactive window passes
    // this check.
    EXPECT_TRUE(overlay->hasFocus() || !row.isActiveWindow());
    // The row's own buttons stay.
    EXPECT_EQ(first->parentWidget(), &row);
    EXPECT_EQ(second->parentWidget(), &row);
}

TEST_F(PulsatingProgressTest, RemovedDuringTheDelayNeverShows) {
    PulsatingProgress::displayCancelablePulsatingProgressForCell(&row, first, 0.03, stopImage, [this] { ++cancels; });
    // Removing the request before its delay runs out leaves no cell, no indicator and no overlay
    // child behind.
    PulsatingProgress::removeCancelableProgress(&row);
    platform::testing::spinFor(100ms);
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row), nullptr);
    EXPECT_EQ(PulsatingProgress::progressCell(&row), nullptr);
    EXPECT_EQ(overlays(), 0);
}

TEST_F(PulsatingProgressTest, NewerRequestWins) {
    int olderCancels = 0;
    PulsatingProgress::displayCancelablePulsatingProgressForCell(&row, first, 0.02, stopImage, [&] { ++olderCancels; });
    // This request on the same row replaces the earlier one. After 40 ms, which is past the older
    // 0.02 delay, nothing shows yet, and cancelling reaches only this newer block.
    PulsatingProgress::displayCancelablePulsatingProgressForCell(&row, first, 0.06, stopImage, [this] { ++cancels; });
    platform::testing::spinFor(40ms);
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row), nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return PulsatingProgress::progressIndicator(&row) != nullptr; }));
    // Calling the click handler with a null sender cancels just as a mouse click does.
    PulsatingProgress::progressIndicatorDidClicked(&row, nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(olderCancels, 0);
}

TEST_F(PulsatingProgressTest, ClickCancelsOnceAndLeavesAStillOverlay) {
    // With this call the test expects the overlay at once, without spinning the event loop.
    PulsatingProgress::delayedDisplayCancelableProgressForCell(&row, first, stopImage, [this] { ++cancels; });
    DXPulsatingProgressIndicatorControl* overlay = PulsatingProgress::progressIndicator(&row);
    ASSERT_TRUE(overlay);
    // A click runs the cancel block once and stops the pulse. The overlay stays visible and
    // registered until removeCancelableProgress, which also drops the cancel block.
    QTest::mouseClick(overlay, Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(overlay->isAnimating());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row), overlay);
    PulsatingProgress::removeCancelableProgress(&row);
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row), nullptr);
    EXPECT_FALSE(PulsatingProgress::hasCancelBlock(&row));
}

TEST_F(PulsatingProgressTest, ShowingReplacesEarlierOverlaysOnly) {
    // Null cancel blocks are accepted. The second request moves the overlay to the second button
    // instead of adding one, and the first button stays visible.
    PulsatingProgress::delayedDisplayCancelableProgressForCell(&row, first, stopImage, nullptr);
    PulsatingProgress::delayedDisplayCancelableProgressForCell(&row, second, stopImage, nullptr);
    platform::testing::spinOnce();
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(PulsatingProgress::progressIndicator(&row)->geometry(), second->geometry());
    EXPECT_TRUE(first->isVisible());
}

TEST(PulsatingIndicator, StopLetsTheRunningFadeFinish) {
    DXPulsatingProgressIndicatorControl control;
    control.resize(20, 20);
    // Starting puts the control fully transparent, with a fade-in to follow.
    control.startAnimation();
    EXPECT_TRUE(control.isAnimating());
    EXPECT_EQ(control.opacity(), 0.0);
    platform::testing::spinFor(100ms);
    ASSERT_TRUE(control.isFading());
    const qreal during = control.opacity();
    EXPECT_GT(during, 0.0);
    // Stopping during a fade does not cut it short: it runs on to opacity 1. The later 50 ms spin
    // checks that no new fade begins.
    control.stopAniamtion();
    EXPECT_TRUE(control.isFading());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !control.isFading(); }, 2s));
    EXPECT_EQ(control.opacity(), 1.0);
    platform::testing::spinFor(50ms);
    EXPECT_FALSE(control.isFading());
    EXPECT_EQ(control.opacity(), 1.0);
}

TEST(PulsatingIndicator, FadesInThenOut) {
    DXPulsatingProgressIndicatorControl control;
    control.startAnimation();
    control.startAnimation(); // a second start changes nothing
    ASSERT_TRUE(platform::testing::spinUntil([&] { return control.opacity() == 1.0; }, 2s));
    // Opacity climbs to 1 and then falls below 0.9 while fading again.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return control.opacity() < 0.9 && control.isFading(); }, 2s));
    control.stopAniamtion();
}

} // namespace
