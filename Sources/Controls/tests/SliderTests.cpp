/*
 * Tests the slider's typed default value, its reset calls, the context menu item and the target
 * action. A default remembers its type code. Each typed getter and reset reads the default only
 * when its type matches, and otherwise answers 0 or nothing. The menu item and the value action go
 * to a receiver's slot, named by a selector-like string, with the sender as argument. Values are
 * clamped to the range, and the integer position follows the value.
 */
#include "FWTSlider.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Receives the actions the slider and its menu item send.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Counts deliveries of each action, and keeps the sender of the latest one so a test can tell
    // the menu item from the slider.
    int resets = 0;
    int changes = 0;
    QObject* lastSender = nullptr;

public slots:
    // The slot names match the action strings "resetSlider:" and "sliderChanged:" that the tests
    // give the slider.
    void resetSlider(QObject* sender) {
        ++resets;
        lastSender = sender;
    }
    void sliderChanged(QObject* sender) {
        ++changes;
        lastSender = sender;
    }
};

TEST(SliderDefaults, FloatDefaultResetsTheSlider) {
    FWTSlider slider;
    slider.setDoubleValue(0.1);
    slider.setDefaultFloatValue(0.5f);
    slider.resetToDefaultFloatValue();
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 0.5);
    // A float default is stored with the type code "f".
    EXPECT_EQ(slider.defaultValue().objCType, QByteArray("f"));
}

TEST(SliderDefaults, GettersOfAnotherTypeAnswerZeroOrNothing) {
    FWTSlider slider;
    slider.setDefaultFloatValue(0.5f);
    EXPECT_FLOAT_EQ(slider.defaultFloatValue(), 0.5f);
    EXPECT_NE(slider.defaultDoubleValue(), 0.5);
    // A float default cannot be read as a double, so the double getter answers 0 rather than 0.5.
    EXPECT_EQ(slider.defaultDoubleValue(), 0.0);
    EXPECT_EQ(slider.defaultIntValue(), 0);
    EXPECT_FALSE(slider.defaultObjectValue().isValid());

    slider.setDefaultDoubleValue(0.25);
    EXPECT_EQ(slider.defaultFloatValue(), 0.0f);
    EXPECT_DOUBLE_EQ(slider.defaultDoubleValue(), 0.25);

    // Integer and int share their type code.
    slider.setDefaultIntValue(3);
    EXPECT_EQ(slider.defaultIntegerValue(), 3);
    // A value past 32 bits comes back through the integer getter, and the double getter still
    // answers 0.
    slider.setDefaultIntegerValue(qint64(1) << 40);
    EXPECT_EQ(slider.defaultIntegerValue(), qint64(1) << 40);
    EXPECT_EQ(slider.defaultDoubleValue(), 0.0);

    // Objects and strings share theirs; a non-string object is no string default.
    slider.setDefaultStringValue(QStringLiteral("0.75"));
    EXPECT_EQ(slider.defaultObjectValue(), QVariant(QStringLiteral("0.75")));
    EXPECT_EQ(slider.defaultStringValue(), QStringLiteral("0.75"));
    // An object default of 0.6 is not a string, so the string getter answers null and the int
    // getter 0.
    slider.setDefaultObjectValue(0.6);
    EXPECT_TRUE(slider.defaultStringValue().isNull());
    EXPECT_EQ(slider.defaultIntValue(), 0);
}

TEST(SliderDefaults, WithoutDefaultEveryGetterAnswersZeroOrNothing) {
    FWTSlider slider;
    EXPECT_EQ(slider.defaultIntValue(), 0);
    EXPECT_EQ(slider.defaultIntegerValue(), 0);
    EXPECT_EQ(slider.defaultFloatValue(), 0.0f);
    EXPECT_EQ(slider.defaultDoubleValue(), 0.0);
    EXPECT_TRUE(slider.defaultStringValue().isNull());
    EXPECT_FALSE(slider.defaultObjectValue().isValid());
    // With no default at all, the type code is empty.
    EXPECT_TRUE(slider.defaultValue().objCType.isEmpty());
}

TEST(SliderDefaults, EveryResetGoesThroughItsOwnType) {
    FWTSlider slider;
    // The range is widened to 0..100 so the resets below are not clamped.
    slider.setMinValue(0);
    slider.setMaxValue(100);
    slider.setDefaultIntValue(42);
    slider.resetToDefaultIntValue();
    EXPECT_EQ(slider.intValue(), 42);
    slider.setDefaultIntegerValue(17);
    slider.resetToDefaultIntegerValue();
    EXPECT_EQ(slider.integerValue(), 17);
    slider.setDefaultDoubleValue(12.5);
    slider.resetToDefaultDoubleValue();
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 12.5);
    slider.setDefaultStringValue(QStringLiteral("33.25"));
    slider.resetToDefaultStringValue();
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 33.25);
    // The object default 64 is read as a number on reset.
    slider.setDefaultObjectValue(64);
    slider.resetToDefaultObjectValue();
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 64.0);
    // A reset with the wrong type reads 0, not a misread default.
    slider.setDefaultFloatValue(80.0f);
    slider.resetToDefaultDoubleValue();
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 0.0);
}

TEST(SliderMenu, OnlyWithTitleTargetAndAction) {
    FWTSlider slider;
    Receiver receiver;
    slider.setMenuItemTitle(QStringLiteral("Reset"), nullptr, QStringLiteral("resetSlider:"));
    // The menu needs all three parts: a null target, an empty action or an empty title each give
    // no menu.
    EXPECT_EQ(slider.menuForEvent(), nullptr);
    slider.setMenuItemTitle(QStringLiteral("Reset"), &receiver, QString());
    EXPECT_EQ(slider.menuForEvent(), nullptr);
    slider.setMenuItemTitle(QString(), &receiver, QStringLiteral("resetSlider:"));
    EXPECT_EQ(slider.menuForEvent(), nullptr);

    slider.setMenuItemTitle(QStringLiteral("Reset"), &receiver, QStringLiteral("resetSlider:"));
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> menu = slider.menuForEvent();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("Reset"));
    EXPECT_TRUE(item->shortcut().isEmpty());
    item->trigger();
    EXPECT_EQ(receiver.resets, 1);
    // The slot receives the menu item as its sender, not the slider.
    EXPECT_EQ(receiver.lastSender, item);
    EXPECT_EQ(slider.menuItemTarget(), &receiver);
    EXPECT_EQ(slider.menuItemAction(), QStringLiteral("resetSlider:"));
}

TEST(SliderAction, SentForChangesByTheUserOnly) {
    FWTSlider slider;
    Receiver receiver;
    slider.setTarget(&receiver, QStringLiteral("sliderChanged:"));
    slider.resize(200, 24);
    QSignalSpy changed(&slider, &FWTSlider::doubleValueChanged);

    // Setting the value in code emits doubleValueChanged but does not send the action.
    slider.setDoubleValue(0.3);
    EXPECT_EQ(receiver.changes, 0);
    EXPECT_EQ(changed.count(), 1);

    slider.setFocus();
    // The End key, pressed by the user, moves the value to the maximum (1.0 here) and sends the
    // action with the slider as sender.
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(receiver.changes, 1);
    EXPECT_EQ(receiver.lastSender, &slider);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 1.0);
    EXPECT_EQ(changed.count(), 2);
}

TEST(SliderRange, ValuesAreKeptInsideTheRange) {
    FWTSlider slider;
    slider.setMinValue(-1);
    slider.setMaxValue(1);
    // 4 is clamped to the maximum of 1.
    slider.setDoubleValue(4);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 1.0);
    slider.setStringValue(QStringLiteral("-0.5"));
    EXPECT_DOUBLE_EQ(slider.doubleValue(), -0.5);
    // −0.5 lies a quarter of the way through [−1, 1], and the test expects 2500 as the integer
    // position.
    EXPECT_EQ(slider.value(), 2500); // the integer position follows
}

} // namespace

#include "SliderTests.moc"
