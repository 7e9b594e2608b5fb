/*
 * Exercises FWTSwitch end to end: the geometry of its button layer, clicks and drags that toggle
 * it, the value binding to a model key with and without value transformers, the action it sends to
 * its target, the disabled state, painting, and BezierPathQuartzUtilities::quartzPath. The fixture
 * shows a 50 x 20 switch and points its target and action at an ActionReceiver. Helpers script the
 * mouse as a sequence of press, 2-pixel moves and release, and settle() spins the event loop once
 * so queued work lands before the expectations run. Tests that bind a SwitchModel zero its write
 * counter after bind, so only later writes count.
 */
#include "BezierPathQuartzUtilities.h"
#include "DXBinding.h"
#include "EventLoopSpin.h"
#include "FWTSwitch.h"
#include "FWTSwitchButtonCALayer.h"
#include "Object.h"
#include "ValueTransformer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A model with one boolean key (and a number key for transformed values).
class SwitchModel : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QVariant level READ level WRITE setLevel)
public:
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) {
        // Every call counts, including the test's own, so tests can tell whether the switch pushed
        // a value back.
        ++writes;
        setKeyValue(QStringLiteral("enabled"), m_enabled, enabled);
    }
    QVariant level() const { return m_level; }
    // A QVariant rather than a bool, so a transformer can store an int (10 or 0) or a plain bool
    // here.
    void setLevel(const QVariant& level) {
        ++writes;
        setKeyValue(QStringLiteral("level"), m_level, level);
    }
    int writes = 0;

private:
    bool m_enabled = false;
    // Starts as the int 0, the "off" level for LevelTransformer.
    QVariant m_level = 0;
};

// Counts action calls and keeps the last sender; the fixture's action string "switchToggled:"
// reaches the slot below.
class ActionReceiver : public QObject {
    Q_OBJECT
public:
    int actions = 0;
    QObject* sender = nullptr;
public slots:
    void switchToggled(QObject* from) {
        ++actions;
        sender = from;
    }
};

// The switch of the panels: 50 x 20.
class SwitchTest : public ::testing::Test {
protected:
    // Waits for the window to be exposed so synthetic mouse events reach a shown widget; the
    // target and action are wired only after that.
    void SetUp() override {
        control.resize(50, 20);
        control.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
        control.setTarget(&receiver);
        control.setAction(QStringLiteral("switchToggled:"));
    }
    // Presses at `from`, moves through `to` and releases there, as a hand would.
    void drag(int from, int to) {
        QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(from, 10));
        // Moves go in 2-pixel steps toward `to`, and the loop bound is inclusive, so for drag(10,
        // 26) the moves land on 12, 14, …, 26. With an odd distance the last move stops one pixel
        // short, but the release still happens at `to`.
        const int step = from < to ? 2 : -2;
        for (int x = from + step; step > 0 ? x <= to : x >= to; x += step) {
            // The left button is reported as held (buttons) while the event's own button is
            // NoButton, as a real drag move is.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), control.mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&control, &move);
        }
        QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(to, 10));
    }
    // One pass of the event loop, enough for the toggle's queued pushes and actions to arrive.
    void settle() { platform::testing::spinOnce(); }

    FWTSwitch control;
    ActionReceiver receiver;
};

TEST_F(SwitchTest, Geometry) {
    FWTSwitchButtonCALayer* layer = control.buttonLayer();
    // With a 20-pixel-high control the knob is a 20 x 20 square at the left when off. The track
    // frames are 40 wide, and the on frame sits 40 to the left of the off frame (9 - 40 = -31).
    EXPECT_EQ(layer->sublayerCornerRadius(), 9.0);
    EXPECT_EQ(layer->knobFrame(), QRectF(0, 0, 20, 20));
    EXPECT_EQ(layer->backgroundOffFrame(), QRectF(9, 0, 40, 20));
    EXPECT_EQ(layer->backgroundOnFrame(), QRectF(-31, 0, 40, 20));
    // With the second argument true the knob jumps to 50 - 20 = 30 at once, so the displayed
    // position already matches and no event is pending (Idle).
    control.setOn(true, true);
    EXPECT_EQ(layer->knobFrame(), QRectF(30, 0, 20, 20));
    EXPECT_EQ(layer->backgroundFrame(), layer->knobFrame());
    EXPECT_EQ(layer->displayedKnobX(), 30.0);
    EXPECT_EQ(layer->currentEventState(), FWTSwitchButtonCALayer::Idle);
}

TEST_F(SwitchTest, ClickAnywhereTogglesPushesAndActsOnce) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("enabled"));
    model.writes = 0;

    // The off knob covers x 0..20, so x 40 is on the track, yet the click still toggles.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 10)); // outside the knob
    settle();
    EXPECT_TRUE(control.isOn());
    EXPECT_TRUE(model.enabled());
    EXPECT_EQ(model.writes, 1);
    EXPECT_EQ(receiver.actions, 1);
    EXPECT_EQ(receiver.sender, &control);
    EXPECT_EQ(control.buttonLayer()->knobFrame().x(), 30.0);

    // Now the knob covers 30..50, so x 35 is on the knob; a click there toggles back and sends a
    // second action.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(35, 10)); // on the knob
    settle();
    EXPECT_FALSE(control.isOn());
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(receiver.actions, 2);
}

TEST_F(SwitchTest, DragEndsOnTheSideOfTheKnobsCentre) {
    // Knob centre at 26 of 50: on.
    drag(10, 26);
    settle();
    EXPECT_TRUE(control.isOn());
    EXPECT_EQ(receiver.actions, 1);
    EXPECT_EQ(control.buttonLayer()->knobFrame().x(), 30.0);
}

TEST_F(SwitchTest, ShortDragSnapsBackWithoutAChange) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("enabled"));
    model.writes = 0;
    // Knob centre at 24 of 50: back off, nothing pushed, no action.
    drag(10, 24);
    settle();
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(control.buttonLayer()->knobFrame().x(), 0.0);
    EXPECT_EQ(model.writes, 0);
    EXPECT_EQ(receiver.actions, 0);
}

TEST_F(SwitchTest, DragFromOutsideTheKnobDoesNotMoveItAndTheReleaseToggles) {
    FWTSwitchButtonCALayer* layer = control.buttonLayer();
    // x 30 is outside the off knob (0..20), yet the layer still reports the knob as pressed while
    // tracking in the PressedOutside state.
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(layer->currentEventState(), FWTSwitchButtonCALayer::PressedOutside);
    EXPECT_TRUE(layer->isKnobPressed());
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 10), control.mapToGlobal(QPointF(45, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &move);
    // Moves in this state leave the knob in place; only the release toggles, as a click would.
    EXPECT_EQ(layer->knobFrame().x(), 0.0);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(45, 10));
    settle();
    EXPECT_TRUE(control.isOn());
    EXPECT_FALSE(layer->isKnobPressed());
    EXPECT_EQ(receiver.actions, 1);
}

TEST_F(SwitchTest, DisabledSwitchIgnoresTheMouseAndShowsHalfOpacity) {
    control.setEnabled(false);
    // Disabling dims the layer to half opacity and re-enabling restores it; the click in between
    // is ignored.
    EXPECT_EQ(control.buttonLayer()->opacity(), 0.5);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_FALSE(control.isOn());
    EXPECT_EQ(receiver.actions, 0);
    control.setEnabled(true);
    EXPECT_EQ(control.buttonLayer()->opacity(), 1.0);
}

TEST_F(SwitchTest, ModelChangeFlipsTheSwitchSilently) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("enabled"));
    model.writes = 0;
    // This single write is the model's own; the switch follows it without writing back or sending
    // an action.
    model.setEnabled(true);
    settle();
    EXPECT_TRUE(control.isOn());
    EXPECT_EQ(control.buttonLayer()->knobFrame().x(), 30.0);
    EXPECT_EQ(model.writes, 1); // only the model's own write
    EXPECT_EQ(receiver.actions, 0);

    // A model already on when bound shows on at once.
    SwitchModel on;
    on.setEnabled(true);
    FWTSwitch other;
    // Binding reads the model's current value right away, with no event-loop spin.
    other.bind(FWTSwitch::ValueBinding, &on, QStringLiteral("enabled"));
    EXPECT_TRUE(other.isOn());
}

// Number of a switch stored as "level" in the model: on is 10, off 0.
class LevelTransformer : public platform::ValueTransformer {
public:
    explicit LevelTransformer(bool reversible) : m_reversible(reversible) {}
    QVariant transformedValue(const QVariant& value) const override { return value.toInt() >= 10; }
    bool allowsReverseTransformation() const override { return m_reversible; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return value.toBool() ? 10 : 0; }

private:
    bool m_reversible;
};

TEST_F(SwitchTest, ValueGoesBackThroughAReversibleTransformer) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("level"),
                 platform::BindingOptions().setValueTransformer(std::make_shared<LevelTransformer>(true)));
    // The click yields true, which the reversible transformer turns into 10 before it reaches the
    // model.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_EQ(model.level(), QVariant(10));
}

TEST_F(SwitchTest, ValueGoesBackPlainWithoutReverse) {
    // Registered under a name and bound by that name. Because reverse is not allowed, the
    // control's bool is stored in the model as it is.
    platform::ValueTransformer::setValueTransformer(std::make_shared<LevelTransformer>(false),
                                                    QStringLiteral("SwitchTestLevel"));
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("level"),
                 platform::BindingOptions().setValueTransformerName(QStringLiteral("SwitchTestLevel")));
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_EQ(model.level(), QVariant(true));
}

TEST_F(SwitchTest, CodeChangeIsPushedButSendsNoAction) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("enabled"));
    // A change made from code still reaches the bound model, but only user input sends the action.
    control.setOn(true);
    settle();
    EXPECT_TRUE(model.enabled());
    EXPECT_EQ(receiver.actions, 0);
    // Without jumping the knob travels; its place in the layout is set at once.
    EXPECT_EQ(control.buttonLayer()->knobFrame().x(), 30.0);
    // Without the jump flag the layout frame is set at once while the displayed knob moves over
    // later event-loop passes; spinUntil waits for it to reach 30.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return control.buttonLayer()->displayedKnobX() == 30.0; }));
}

TEST_F(SwitchTest, UnbindingStopsBothWays) {
    SwitchModel model;
    control.bind(FWTSwitch::ValueBinding, &model, QStringLiteral("enabled"));
    // After unbind, model changes no longer reach the switch and clicks no longer write to the
    // model.
    control.unbind(FWTSwitch::ValueBinding);
    model.setEnabled(true);
    EXPECT_FALSE(control.isOn());
    model.writes = 0;
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(40, 10));
    settle();
    EXPECT_EQ(model.writes, 0);
}

TEST(SwitchPaint, DrawsTheKnobWhereTheStateSays) {
    FWTSwitch control;
    control.resize(50, 20);
    // Jumping on so the knob is already in its final place when the widget is rendered off screen.
    control.setOn(true, true);
    QImage image(50, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Something is drawn at the knob's place on the right and on the track at the left.
    EXPECT_GT(qAlpha(image.pixel(40, 10)), 0);
    EXPECT_GT(qAlpha(image.pixel(10, 10)), 0);
    // Corners outside the rounded track stay clear.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(QuartzPath, ClosesOpenFiguresOnly) {
    // An empty path gives no value at all, not an empty path.
    EXPECT_FALSE(BezierPathQuartzUtilities::quartzPath(QPainterPath()).has_value());

    QPainterPath point;
    point.moveTo(3, 4);
    const auto single = BezierPathQuartzUtilities::quartzPath(point);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->elementCount(), 1);

    QPainterPath open;
    open.moveTo(0, 0);
    open.lineTo(10, 0);
    open.cubicTo(10, 5, 5, 10, 0, 10);
    const auto closed = BezierPathQuartzUtilities::quartzPath(open);
    ASSERT_TRUE(closed);
    const QPainterPath::Element last = closed->elementAt(closed->elementCount() - 1);
    EXPECT_EQ(QPointF(last), QPointF(0, 0));
    // An open figure gains exactly one closing element back to its start point (0, 0); a
    // rectangle, already closed, keeps its element count.
    EXPECT_EQ(closed->elementCount(), open.elementCount() + 1);

    QPainterPath already;
    already.addRect(0, 0, 5, 5);
    EXPECT_EQ(BezierPathQuartzUtilities::quartzPath(already)->elementCount(), already.elementCount());
}

} // namespace

#include "SwitchTests.moc"
