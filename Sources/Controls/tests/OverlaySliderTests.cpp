/*
 * These tests cover FWTOverlaySlider and its cell. The slider is always 23 pixels high. The tests
 * check where the knob is placed for a value, and that a disabled slider shows a half-opacity
 * track and the disabled knob and ignores presses. A drag highlights the knob and moves the value,
 * painting triggers no further painting, and the track is drawn from x = 0.
 */
#include "EventLoopSpin.h"
#include "FWTOverlaySlider.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the paint events that reach the slider. It returns false so that painting still happens.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

TEST(OverlaySlider, AlwaysTwentyThreeHigh) {
    FWTOverlaySlider slider;
    // A requested height of 21 becomes 23, while x and width are kept as given.
    slider.setGeometry(10, 10, 100, 21);
    EXPECT_EQ(slider.height(), 23);
    EXPECT_EQ(slider.x(), 10);
    EXPECT_EQ(slider.width(), 100);
}

TEST(OverlaySlider, KnobPlace) {
    // These three calls fit x = (100 − 20) × 50 / 100 = 40. A value of 150 stops at 80, and 0
    // gives 0.
    EXPECT_EQ(FWTOverlaySliderCell::knobX(100, 20, 50, 100), 40.0);
    EXPECT_EQ(FWTOverlaySliderCell::knobX(100, 20, 150, 100), 80.0);
    EXPECT_EQ(FWTOverlaySliderCell::knobX(100, 20, 0, 100), 0.0);
    // The minimum does not count: the knob runs from 0.
    FWTOverlaySlider slider;
    slider.setRange(20, 100);
    slider.setValue(50);
    slider.resize(100, 23);
    const QRectF knob = slider.cell().knobRect(QRectF(slider.rect()));
    ASSERT_GT(knob.width(), 0);
    // With range 20..100 and value 50, the knob sits at half the free width, 50 / 100. It does not
    // sit at (50 − 20) / 80.
    EXPECT_DOUBLE_EQ(knob.x(), (100 - knob.width()) * 0.5);
}

TEST(OverlaySlider, DisabledDrawsHalfTrackAndDisabledKnobAndIgnoresDrags) {
    FWTOverlaySlider slider;
    slider.setRange(0, 100);
    slider.setValue(10);
    slider.resize(100, 23);
    slider.show();
    slider.setEnabled(false);
    // The knob images are prepared before the test compares them.
    slider.cell().prepareImages();
    EXPECT_EQ(slider.cell().trackOpacity(), 0.5);
    EXPECT_EQ(slider.cell().currentKnobImage(), slider.cell().disabledKnob());
    EXPECT_FALSE(slider.cell().disabledKnob().isNull());
    // A press near the right end of a disabled slider neither highlights the knob nor changes the
    // value.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(90, 11));
    EXPECT_FALSE(slider.cell().isHighlighted());
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(90, 11));
    EXPECT_EQ(slider.value(), 10);
}

TEST(OverlaySlider, DragHighlightsTheKnobAndMovesTheValue) {
    FWTOverlaySlider slider;
    slider.setRange(0, 100);
    slider.resize(117, 23);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    slider.cell().prepareImages();
    EXPECT_EQ(slider.cell().currentKnobImage(), slider.cell().inactiveKnob());
    // A press at x = 58 of 117 sets the value near 50 and switches to the active knob image.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(58, 11));
    EXPECT_TRUE(slider.cell().isHighlighted());
    EXPECT_EQ(slider.cell().currentKnobImage(), slider.cell().activeKnob());
    EXPECT_NEAR(slider.value(), 50, 1);
    // Releasing beyond the right edge clamps the value to 100 and ends the highlight.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(200, 11));
    EXPECT_FALSE(slider.cell().isHighlighted());
    EXPECT_EQ(slider.value(), 100);
}

TEST(OverlaySlider, DrawingDoesNotAskForMoreDrawing) {
    FWTOverlaySlider slider;
    slider.setRange(0, 100);
    slider.setValue(30);
    slider.resize(120, 23);
    PaintCounter counter;
    slider.installEventFilter(&counter);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // The first 30 ms lets the initial paints finish. After the counter is reset, 150 ms with no
    // change must bring no paint at all.
    platform::testing::spinFor(std::chrono::milliseconds(30));
    counter.paints = 0;
    platform::testing::spinFor(std::chrono::milliseconds(150));
    EXPECT_EQ(counter.paints, 0);
    // A change of value draws again.
    slider.setValue(60);
    platform::testing::spinFor(std::chrono::milliseconds(30));
    // A single value change may bring one or two paints, but no repeating paints.
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
}

TEST(OverlaySlider, TrackStartsAtTheLeftEdge) {
    FWTOverlaySlider slider;
    slider.resize(100, 23);
    QImage image(100, 23, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The rect starts at x = 30, yet pixel 1 is still painted.
    slider.cell().drawBarInside(painter, QRectF(30, 0, 100, 23), true);
    painter.end();
    // Drawn from x = 0, whatever the rectangle's x.
    EXPECT_GT(qAlpha(image.pixel(1, 11)), 0);
    EXPECT_GT(qAlpha(image.pixel(50, 11)), 0);
}

} // namespace
