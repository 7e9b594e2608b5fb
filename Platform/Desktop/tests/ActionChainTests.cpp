/*
 * A gtest fixture builds a real, shown main window with a focused line edit, links window,
 * controller and document as next responders and sets the application delegate. The tests check
 * the order of responderChain, which responder targetForAction picks for each action name, how
 * sendAction converts a sender to the form the receiving method takes, that the main window's
 * chain follows the key window's, and how Menu validates, triggers and finds items. Results are
 * read back from the fields the test responders record.
 */
#include "ActionChain.h"
#include "Application.h"
#include "DocumentController.h"
#include "Menu.h"
#include "MenuItem.h"
#include "OffscreenPlatform.h"
#include "TestResponders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

using namespace platform;

namespace {

// A shown, active window with a focused line edit; after the window come a controller and a
// document (linked as next responders), then the application and its delegate.
class ActionChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        edit = new QLineEdit;
        plain = new KeyIgnoringWidget;
        layout->addWidget(edit);
        layout->addWidget(plain);
        window.setCentralWidget(central);
        // These two links put the controller and the document right after the window in the chain.
        ActionChain::setNextResponder(&window, &controller);
        ActionChain::setNextResponder(&controller, &document);
        Application::setDelegate(&delegate);
        window.show();
        window.activateWindow();
        // The chain starts at the focus widget of the active window, so the test stops here if the
        // window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
    }
    // The delegate and main window are process-wide; clearing them keeps later tests from reaching
    // this fixture's destroyed objects.
    void TearDown() override {
        Application::setDelegate(nullptr);
        Application::setMainWindow(nullptr);
    }

    QMainWindow window;
    QLineEdit* edit = nullptr;
    KeyIgnoringWidget* plain = nullptr;
    RecordingResponder controller{QStringLiteral("controller")};
    RecordingResponder document{QStringLiteral("document")};
    DelegateResponder delegate{QStringLiteral("delegate")};
};

TEST_F(ActionChainTest, ChainRunsFromFocusThroughLinksToDelegateAndDocumentController) {
    const QList<QObject*> chain = ActionChain::responderChain();
    const QList<QObject*> expected = {edit,
                                      &window,
                                      &controller,
                                      &document,
                                      QCoreApplication::instance(),
                                      &delegate,
                                      &DocumentController::sharedDocumentController()};
    // Only relative order is checked, so other objects may sit between the expected ones; -1 lets
    // the first one be at index 0.
    qsizetype last = -1;
    for (QObject* object : expected) {
        const qsizetype at = chain.indexOf(object);
        ASSERT_GE(at, 0) << "missing " << object->metaObject()->className() << " "
                         << object->objectName().toStdString();
        EXPECT_GT(at, last) << object->metaObject()->className() << " out of order";
        last = at;
    }
    EXPECT_EQ(chain.constFirst(), edit);
}

TEST_F(ActionChainTest, TargetIsTheFirstResponderThatImplementsTheAction) {
    const struct {
        const char* action;
        QObject* expected;
    } table[] = {
        {"copy:", edit},                 // the focused line edit copies first
        {"captureFrame:", &controller},  // controller and document both have it
        {"openPreferences:", &delegate}, // only the delegate has it
        {"newDocument:", &DocumentController::sharedDocumentController()},
        {"noSuchAction:", nullptr},
        {"deleteLater:", nullptr}, // QObject's own slots are not actions
        {"", nullptr},
    };
    // Each row names an action and the responder expected to take it: the first in chain order
    // that has it, or null.
    for (const auto& row : table) {
        EXPECT_EQ(ActionChain::targetForAction(QString::fromLatin1(row.action)), row.expected) << row.action;
    }
    // With the focus elsewhere the line edit drops out of the chain.
    plain->setFocus();
    // With focus on the other widget, no responder in the chain has copy:, so there is no target.
    EXPECT_EQ(ActionChain::targetForAction(QStringLiteral("copy:")), nullptr);
}

TEST_F(ActionChainTest, ExplicitTargetIsUsedOnlyWhenItImplementsTheAction) {
    // An explicit target is used as it is, with no fallback to the chain when it lacks the action.
    EXPECT_EQ(ActionChain::targetForAction(QStringLiteral("captureFrame:"), &document), &document);
    EXPECT_EQ(ActionChain::targetForAction(QStringLiteral("openPreferences:"), &document), nullptr);
    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("captureFrame:"), &document, QStringLiteral("x")));
    // Recorded names carry no trailing colon.
    EXPECT_EQ(document.received, QStringList{QStringLiteral("captureFrame")});
    EXPECT_TRUE(controller.received.isEmpty());
}

TEST_F(ActionChainTest, SenderArrivesInTheFormTheMethodDeclares) {
    MenuItem item(QStringLiteral("Item"), QStringLiteral("takeItem:"));
    QObject notAnItem;

    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("takeItem:"), nullptr, QVariant::fromValue<QObject*>(&item)));
    EXPECT_EQ(controller.lastSenderObject, &item);

    // A sender of another class arrives as null, never cast to the wrong type.
    EXPECT_TRUE(
        ActionChain::sendAction(QStringLiteral("takeItem:"), nullptr, QVariant::fromValue<QObject*>(&notAnItem)));
    // takeItem: takes a menu item, so a plain QObject sender arrives as null.
    EXPECT_TRUE(controller.senderWasNull);

    EXPECT_TRUE(
        ActionChain::sendAction(QStringLiteral("takeObject:"), nullptr, QVariant::fromValue<QObject*>(&notAnItem)));
    // takeObject: takes any QObject, so the same sender arrives unchanged.
    EXPECT_EQ(controller.lastSenderObject, &notAnItem);

    // A property-list value (a shortcut record's parameter) arrives as a value.
    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("captureFrame:"), nullptr, QVariantMap{{"count", 3}}));
    EXPECT_EQ(controller.lastSender.toMap().value("count").toInt(), 3);
    // The string "12" reaches a number parameter as 12.
    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("takeNumber:"), nullptr, QStringLiteral("12")));
    EXPECT_EQ(controller.lastSender.toInt(), 12);

    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("toggleThing:"), nullptr, {}));
    EXPECT_TRUE(ActionChain::sendAction(QStringLiteral("toggleThing"), nullptr, {}));
    // The action name with and without the colon reaches the same method.
    EXPECT_EQ(controller.received.count(QStringLiteral("toggleThing")), 2);

    EXPECT_FALSE(ActionChain::sendAction(QStringLiteral("noSuchAction:"), nullptr, {}));
}

TEST_F(ActionChainTest, MainWindowJoinsTheChainAfterTheKeyWindow) {
    QMainWindow panel;
    RecordingResponder panelController(QStringLiteral("panel controller"));
    ActionChain::setNextResponder(&panel, &panelController);
    // The panel is key and the fixture's window main; the panel's controller answers first.
    Application::setMainWindow(&window);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // The panel is key; the document window stays main and still receives actions.
    EXPECT_EQ(ActionChain::targetForAction(QStringLiteral("captureFrame:")), &panelController);
    ActionChain::setNextResponder(&panel, nullptr);
    // Once the panel's link is gone, the action falls through to the main window's controller.
    EXPECT_EQ(ActionChain::targetForAction(QStringLiteral("captureFrame:")), &controller);
}

TEST_F(ActionChainTest, MenuItemsAreEnabledOnlyWithAReceiverThatAgrees) {
    Menu menu(QStringLiteral("Movie"));
    MenuItem* capture = menu.addItem(QStringLiteral("Capture"), QStringLiteral("captureFrame:"), 4001);
    MenuItem* loop = menu.addItem(QStringLiteral("Loop"), QStringLiteral("captureFrame:"), 4008);
    MenuItem* orphan = menu.addItem(QStringLiteral("Orphan"), QStringLiteral("nobodyHasThis:"), 9999);
    MenuItem* fixed = menu.addItem(QStringLiteral("Fixed"), QStringLiteral("nobodyHasThis:"), 1);
    fixed->setAutoenables(false);
    fixed->setEnabled(true);
    menu.addSeparatorItem();

    // Only capture and loop are asked: orphan has no receiver and fixed does not autoenable, which
    // gives the count of 2 below.
    controller.validator = [](MenuItem* item) { return item->tag() != 4008; };
    menu.validateItems();
    EXPECT_TRUE(capture->isEnabled());
    EXPECT_FALSE(loop->isEnabled());
    EXPECT_FALSE(orphan->isEnabled()); // no receiver: disabled without asking anybody
    EXPECT_TRUE(fixed->isEnabled());   // not autoenabled: left alone
    EXPECT_EQ(controller.validations, 2);

    // The validator's answer is asked again each time: state changes are followed.
    controller.validator = [](MenuItem* item) { return item->tag() == 4008; };
    menu.validateItems();
    EXPECT_FALSE(capture->isEnabled());
    EXPECT_TRUE(loop->isEnabled());
}

TEST_F(ActionChainTest, MenuValidatesBeforeItOpens) {
    Menu menu(QStringLiteral("Movie"));
    MenuItem* capture = menu.addItem(QStringLiteral("Capture"), QStringLiteral("captureFrame:"), 4001);
    capture->setEnabled(true);
    controller.validator = [](MenuItem*) { return false; };
    // Opening the menu validates it, turning the item off despite setEnabled(true).
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(capture->isEnabled());
    menu.hide();
}

TEST_F(ActionChainTest, TriggeredItemSendsItselfAsSender) {
    Menu menu(QStringLiteral("Movie"));
    MenuItem* item = menu.addItem(QStringLiteral("Take"), QStringLiteral("takeItem:"), 7);
    item->trigger();
    EXPECT_EQ(controller.received, QStringList{QStringLiteral("takeItem")});
    EXPECT_EQ(controller.lastSenderObject, item);
    // An explicit target gets it instead of the chain.
    item->setTarget(&document);
    item->trigger();
    EXPECT_EQ(document.received, QStringList{QStringLiteral("takeItem")});
}

TEST_F(ActionChainTest, ItemsAreFoundByTagOrTitleInTheirOwnMenu) {
    Menu main;
    auto* movie = new Menu(QStringLiteral("Movie"));
    MenuItem* capture = movie->addItem(QStringLiteral("Capture"), QStringLiteral("captureFrame:"), 4001);
    main.addSubmenu(movie);
    EXPECT_EQ(movie->itemWithTag(4001), capture);
    EXPECT_EQ(movie->itemWithTitle(QStringLiteral("Capture")), capture);
    // itemWithTag looks only at a menu's own items, while allItems also descends into submenus.
    EXPECT_EQ(main.itemWithTag(4001), nullptr); // not in the main menu's own items
    EXPECT_TRUE(main.allItems().contains(capture));
    EXPECT_EQ(main.items().size(), 1);
    EXPECT_EQ(main.items().constFirst()->submenu(), movie);
}

} // namespace
