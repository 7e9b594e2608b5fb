#include "ActionChain.h"
#include "Application.h"
#include "KeyCodes.h"
#include "KeyEquivalentDispatcher.h"
#include "Menu.h"
#include "MenuItem.h"
#include "OffscreenPlatform.h"
#include "TestResponders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

using namespace platform;

namespace {

// A document window with the main menu in its menu bar, a focused widget that takes no keys,
// and a window controller after the window. Key presses nobody takes are recorded by the
// dispatcher's fallback.
class KeyDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        focus = new KeyIgnoringWidget;
        edit = new QLineEdit;
        layout->addWidget(focus);
        layout->addWidget(edit);
        window.setCentralWidget(central);

        auto* movie = new Menu(QStringLiteral("Movie"));
        capture = movie->addItem(QStringLiteral("Capture Frame"), QStringLiteral("captureFrame:"), 4001);
        capture->setKeyEquivalent(QStringLiteral("j"));
        capture->setKeyEquivalentModifierMask(KeyCodes::CommandKeyMask | KeyCodes::ShiftKeyMask);
        orphan = movie->addItem(QStringLiteral("Nobody Handles"), QStringLiteral("nobodyHasThis:"), 4999);
        orphan->setKeyEquivalent(QString(QChar(0xF70A))); // F7
        mainMenu.addSubmenu(movie);
        mainMenu.attachTo(window.menuBar());
        Application::setMainMenu(&mainMenu);

        ActionChain::setNextResponder(&window, &controller);
        KeyEquivalentDispatcher::install([this](const QKeyEvent& event) {
            fallbackPresses.append(KeyCodes::fromEvent(event));
            return false;
        });

        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focus->setFocus();
    }
    void TearDown() override {
        KeyEquivalentDispatcher::uninstall();
        Application::setMainMenu(nullptr);
    }

    QMainWindow window;
    KeyIgnoringWidget* focus = nullptr;
    QLineEdit* edit = nullptr;
    Menu mainMenu;
    MenuItem* capture = nullptr;
    MenuItem* orphan = nullptr;
    RecordingResponder controller{QStringLiteral("controller")};
    QList<KeyCodes::KeyPress> fallbackPresses;
};

TEST_F(KeyDispatchTest, EnabledItemFiresByItsKeyEquivalent) {
    QTest::keyClick(focus, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller.received, QStringList{QStringLiteral("captureFrame")});
    EXPECT_TRUE(fallbackPresses.isEmpty());
}

TEST_F(KeyDispatchTest, ItemIsValidatedBeforeItsShortcutFires) {
    // Stored as enabled from an earlier validation; the receiver refuses it now.
    capture->setEnabled(true);
    controller.validator = [](MenuItem*) { return false; };
    QTest::keyClick(focus, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller.received.isEmpty());
    EXPECT_FALSE(capture->isEnabled());
    // The key went on to the application's own handling.
    ASSERT_EQ(fallbackPresses.size(), 1);
    EXPECT_EQ(fallbackPresses[0].keyCode, 38); // the J key
    EXPECT_EQ(fallbackPresses[0].modifierFlags, KeyCodes::CommandKeyMask | KeyCodes::ShiftKeyMask);

    // Stored as disabled, allowed now: it fires.
    controller.validator = [](MenuItem*) { return true; };
    QTest::keyClick(focus, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller.received, QStringList{QStringLiteral("captureFrame")});
}

TEST_F(KeyDispatchTest, ItemWithoutReceiverDoesNotTakeItsKey) {
    orphan->setEnabled(true);
    QTest::keyClick(focus, Qt::Key_F7);
    EXPECT_FALSE(orphan->isEnabled());
    ASSERT_EQ(fallbackPresses.size(), 1);
    EXPECT_EQ(fallbackPresses[0].keyCode, 98);
    EXPECT_EQ(fallbackPresses[0].modifierFlags, KeyCodes::FunctionKeyMask);
}

TEST_F(KeyDispatchTest, OnlyKeysNobodyTookReachTheFallback) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A);     // typed into the line edit
    QTest::keyClick(edit, Qt::Key_Shift); // a modifier alone
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    EXPECT_TRUE(fallbackPresses.isEmpty());

    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F6);
    QTest::keyClick(focus, Qt::Key_Space);
    ASSERT_EQ(fallbackPresses.size(), 2);
    EXPECT_EQ(fallbackPresses[0].keyCode, 97);
    EXPECT_EQ(fallbackPresses[1].keyCode, KeyCodes::KeySpace);
    EXPECT_EQ(fallbackPresses[1].modifierFlags, 0u);
    // Each press reached the focused widget exactly once before the fallback.
    EXPECT_EQ(focus->keyPresses, 2);
}

TEST_F(KeyDispatchTest, FallbackThatTakesTheKeyAcceptsIt) {
    KeyEquivalentDispatcher::install([this](const QKeyEvent& event) {
        fallbackPresses.append(KeyCodes::fromEvent(event));
        return true;
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    press.ignore();
    QApplication::sendEvent(focus, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(fallbackPresses.size(), 1);
}

TEST_F(KeyDispatchTest, KeyEquivalentMatchingIsByShortcutOrByPosition) {
    // Shift-1 arrives as "!" with Shift; an item whose key equivalent is "1" with Shift and
    // Command still matches by the key's position.
    MenuItem* one =
        mainMenu.items().constFirst()->submenu()->addItem(QStringLiteral("One"), QStringLiteral("toggleThing:"), 5001);
    one->setKeyEquivalent(QStringLiteral("1"));
    one->setKeyEquivalentModifierMask(KeyCodes::CommandKeyMask | KeyCodes::ShiftKeyMask);
    one->setEnabled(false);
    const QKeyEvent shifted(QEvent::ShortcutOverride, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, "!");
    EXPECT_EQ(KeyEquivalentDispatcher::validateItemsMatching(&mainMenu, shifted), 1);
    EXPECT_TRUE(one->isEnabled());

    const QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, "@");
    EXPECT_EQ(KeyEquivalentDispatcher::validateItemsMatching(&mainMenu, other), 0);
}

} // namespace
