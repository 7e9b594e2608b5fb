/*
 * Google Test cases for the AppKit classes. Several tests change process-wide state (the alert
 * responder, the event-manager singleton, the keyboard layout environment variable) and restore it
 * before they end, so later tests start clean.
 */
#include "DXAlert.h"
#include "DXAppleEventManager.h"
#include "DXDisclosureContainerView.h"
#include "DXDisclosureView.h"
#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "DXKeyTexts.h"
#include "DXProgressSheet.h"
#include "DXUsedClassDetection.h"
#include "KeyCodes.h"
#include "KeyboardLayout.h"
#include "OffscreenPlatform.h"
#include "ScriptingService.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <memory>

using namespace platform;

namespace {

TEST(DXAlert, ButtonsAnswerInTheOrderGivenSkippingMissingOnes) {
    QStringList seenButtons;
    // The responder answers in place of a user: it records the button titles and picks the second
    // button, so runModal returns without any window being shown.
    Alert::setResponder([&](Alert& alert) {
        seenButtons = alert.buttonTitles();
        return Alert::SecondButtonReturn;
    });
    std::unique_ptr<DXAlert> alert(DXAlert::alertWithMessageText(
        QStringLiteral("Graphics card"), QStringLiteral("Quit"), QString(), QStringLiteral("Let me try"),
        QStringLiteral("Your graphics card does not support %1.").arg(QStringLiteral("OpenGL"))));
    alert->setAlertStyle(DXAlert::CriticalAlertStyle);
    EXPECT_EQ(alert->alertStyle(), Alert::Style::Critical);
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Your graphics card does not support OpenGL."));
    // The answer is 1001 because, with the empty alternate title skipped, "Let me try" is the
    // second button.
    EXPECT_EQ(alert->runModal(), 1001);
    EXPECT_EQ(seenButtons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Let me try")}));
    // Clears the responder so later alerts are not answered automatically.
    Alert::setResponder({});
}

TEST(DXAppleEventManager, HeldRequestsAreDeliveredInOrderOnResume) {
    DXAppleEventManager& manager = DXAppleEventManager::sharedAppleEventManager();
    // The manager is a process-wide singleton, so earlier state is cleared first.
    manager.resetForTesting();
    QStringList delivered;
    manager.deliver([&] { delivered << QStringLiteral("before"); });
    EXPECT_EQ(delivered, QStringList{QStringLiteral("before")});

    manager.suspend();
    EXPECT_TRUE(ScriptingService::shared().isSuspended()); // scripting calls wait too
    manager.deliver([&] { delivered << QStringLiteral("open a"); });
    manager.deliver([&] { delivered << QStringLiteral("open b"); });
    EXPECT_EQ(manager.heldRequestCount(), 2);
    EXPECT_EQ(delivered.size(), 1);

    // Resuming runs the two held requests in order after the one that ran immediately, and empties
    // the queue.
    manager.resume();
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("before"), QStringLiteral("open a"), QStringLiteral("open b")}));
    EXPECT_FALSE(ScriptingService::shared().isSuspended());
    EXPECT_EQ(manager.heldRequestCount(), 0);
}

TEST(DXProgressSheet, IndeterminateBarIsBusy) {
    DXProgressSheet sheet(QStringLiteral("Shutting down Capture Sources"));
    auto* bar = sheet.findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    sheet.setProgress(0.25);
    // 0.25 × 1000 = 250.
    EXPECT_EQ(bar->value(), 250);
    sheet.setIndeterminate(true);
    // A maximum of 0 is Qt's busy bar.
    EXPECT_EQ(bar->maximum(), 0);
    // The sheet has no parent, so show() attaches it to the main window if there is one and makes
    // it application-modal otherwise.
    sheet.show();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.title(), QStringLiteral("Shutting down Capture Sources"));
}

TEST(DXKeyTexts, KeyNamesAndModifierTexts) {
    // Fixes the layout to "us" so character keys have known names. reload picks up the variable,
    // and both are undone at the end of the test.
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    KeyboardLayout::reload();
    const std::pair<int, const char*> keys[] = {
        {KeyCodes::KeyA, "A"},
        {18, "1"},
        {44, "/"},
        {KeyCodes::KeyF1, "F1"},
        {KeyCodes::KeyF5, "F5"},
        {KeyCodes::KeyLeftArrow, "Left"},
        {KeyCodes::KeySpace, "Space"},
        {KeyCodes::KeyReturn, "Return"},
        {KeyCodes::Keypad1, "Num+1"},
        {KeyCodes::KeyEscape, "Esc"},
        {-1, ""},
        {200, ""},
    };
    for (const auto& [code, name] : keys) {
        EXPECT_EQ(DXKeyCodeString(code), QString::fromUtf8(name)) << "key " << code;
    }
    const std::pair<quint32, const char*> modifiers[] = {
        {KeyCodes::CommandKeyMask, "Ctrl+"},
        {KeyCodes::CommandKeyMask | KeyCodes::ShiftKeyMask, "Ctrl+Shift+"},
        {KeyCodes::AlternateKeyMask, "Alt+"},
        {KeyCodes::ControlKeyMask, "Meta+"},
        {KeyCodes::NumericPadKeyMask | KeyCodes::FunctionKeyMask | KeyCodes::AlphaShiftKeyMask, ""},
        {0, ""},
    };
    for (const auto& [flags, text] : modifiers) {
        EXPECT_EQ(DXModifierFlagsString(flags), QString::fromUtf8(text)) << "flags 0x" << std::hex << flags;
    }
    DXKeyCodeTransformer transformer;
    // An integer comes back as that key's name. A null value or a non-numeric string gives an
    // invalid QVariant.
    EXPECT_EQ(transformer.transformedValue(0).toString(), QStringLiteral("A"));
    EXPECT_FALSE(transformer.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(transformer.transformedValue(QStringLiteral("x")).isValid());
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    qunsetenv("XKB_DEFAULT_LAYOUT");
    KeyboardLayout::reload();
}

TEST(DXDisclosure, ContainerStacksChildrenInCallOrder) {
    DXDisclosureContainerView container;
    // The container lets go of its children when they are removed; the test owns them.
    const auto firstView = std::make_unique<DXDisclosureView>();
    const auto secondView = std::make_unique<DXDisclosureView>();
    const auto thirdLabel = std::make_unique<QLabel>(QStringLiteral("plain"));
    DXDisclosureView* first = firstView.get();
    DXDisclosureView* second = secondView.get();
    QLabel* third = thirdLabel.get();
    first->setMaxHeight(120);
    second->setMaxHeight(80);
    container.addChildView(first);
    container.addChildView(second);
    container.addChildView(third);
    EXPECT_EQ(container.childViews(), (QList<QWidget*>{first, second, third}));

    // Not animated, so each disclosure view takes its height at once.
    container.setNeedsUpdate(true, false);
    EXPECT_EQ(first->height(), 120);
    const int openHeight = container.minimumHeight();
    second->setOpen(false);
    second->setNeedsUpdate(true, false);
    EXPECT_EQ(second->height(), 0);
    // Closing the second section lowers the container's sum by exactly its 80.
    EXPECT_EQ(container.minimumHeight(), openHeight - 80);

    container.resize(200, 400);
    container.show();
    // The short wait lets the shown container get laid out before the geometries are compared.
    QTest::qWait(1);
    EXPECT_LT(first->geometry().top(), third->geometry().top());

    container.removeAllChildViews();
    EXPECT_TRUE(container.childViews().isEmpty());
    // With no children left the height sum is 0.
    EXPECT_EQ(container.minimumHeight(), 0);
}

TEST(DXGradientView, FirstStopAtTheBottomLastAtTheTop) {
    DXGradientView view;
    view.resize(20, 100);
    view.setGradient({{0.0, QColor(Qt::black)}, {1.0, QColor(Qt::white)}});
    const QImage image = view.grab().toImage();
    // Rows 98 and 1 sit near the bottom and top edges: the bottom should be almost black and the
    // top almost white.
    EXPECT_LT(qGray(image.pixel(10, 98)), 20);
    EXPECT_GT(qGray(image.pixel(10, 1)), 235);
}

TEST(DXEmbossedTextField, DisabledLooks) {
    DXEmbossedTextField field;
    field.setText(QStringLiteral("100 %"));
    // Enabled with the defaults: full opacity and a visible shadow.
    EXPECT_EQ(field.textOpacity(), 1.0);
    EXPECT_GT(field.shadowColor().alpha(), 0);
    field.setEnabled(false);
    EXPECT_EQ(field.textOpacity(), 0.5);
    // Disabled with the defaults: half opacity and no shadow.
    EXPECT_EQ(field.shadowColor().alpha(), 0);
    field.setDrawsShadowWhenDisabled(true);
    field.setUsesHalfAlphaWhenDisabled(false);
    EXPECT_GT(field.shadowColor().alpha(), 0);
    EXPECT_EQ(field.textOpacity(), 1.0);
    field.setPrefersLightShadow(false);
    // The dark shadow is black, so its grey value is near 0.
    EXPECT_LT(qGray(field.shadowColor().rgb()), 20);
}

TEST(DXUsedClassDetection, CountsTheWidgetsOfOpenWindows) {
    QWidget window;
    new QLabel(&window);
    new QLabel(&window);
    window.show();
    const QMap<QString, int> classes = DXUsedClassDetection::usedClasses();
    // "At least 2", because usedClasses counts every top-level window in the process, not just
    // this one.
    EXPECT_GE(classes.value(QStringLiteral("QLabel")), 2);
}

} // namespace
