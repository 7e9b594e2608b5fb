/*
 * Checks that MenuLoader builds Menu trees from property-list descriptions, both the program's
 * MainMenu.plist resource and inline QVariantMap descriptions. The tests walk the result through
 * items(), allItems(), submenu(), findChild and itemWithTitle. They check outlets by object name,
 * unique nonzero tags, actions, separators and shortcuts made from key equivalents. Invalid
 * descriptions and missing files must return null and fill the Error.
 */
#include "KeyCodes.h"
#include "Menu.h"
#include "MenuItem.h"
#include "MenuLoader.h"
#include "OffscreenPlatform.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QKeySequence>
#include <QSet>

using namespace platform;

namespace {

// Submenu outlets are found with findChild on object names. Item outlets are checked against the
// names collected from allItems() below.
TEST(MenuLoader, MainMenuResourceHasTheOutletsAndUniqueTags) {
    Error error;
    // The error is printed when loading fails, so a broken resource shows its reason instead of a
    // bare null.
    std::unique_ptr<Menu> menu =
        MenuLoader::menuFromFile(platform::testing::resourcesDir() + QStringLiteral("/MainMenu.plist"), &error);
    ASSERT_TRUE(menu) << error.localizedDescription().toStdString();
    for (const char* outlet : {"DebugMenu", "DebugVideoSourceMenu", "MovieMenu", "MarkersMenu"}) {
        EXPECT_TRUE(menu->findChild<Menu*>(QString::fromLatin1(outlet))) << outlet;
    }
    QSet<QString> named;
    QSet<int> tags;
    for (MenuItem* item : menu->allItems()) {
        named.insert(item->objectName());
        // A tag of 0 counts as no tag, so any number of items may have it; every nonzero tag must
        // appear only once.
        if (item->tag() != 0) {
            EXPECT_FALSE(tags.contains(item->tag())) << item->tag();
            tags.insert(item->tag());
        }
        // Every command sends an action; only separators and submenus have none.
        EXPECT_TRUE(item->isSeparator() || item->submenu() || !item->actionName().isEmpty())
            << item->title().toStdString();
    }
    for (const char* outlet : {"GetInTouchItem", "SoftwareUpdateItem", "AppMenuFirstSeparator"}) {
        EXPECT_TRUE(named.contains(QString::fromLatin1(outlet))) << outlet;
    }
    // Every tag listed here must be present on some item of the main menu.
    for (int tag : {2019, 2020, 2021, 3011, 3101, 3102, 4001, 4002,  4005,  4006,   4008,   4009,
                    4010, 4331, 4342, 4401, 4402, 4501, 4503, 5031,  5037,  5371,   5373,   5050,
                    5057, 8001, 8003, 9100, 9101, 9110, 9111, 53000, 53200, 504000, 504050, 504100}) {
        EXPECT_TRUE(tags.contains(tag)) << tag;
    }
}

TEST(MenuLoader, RefusesWhatIsNoMenu) {
    // The top level is a list, not a map.
    const QVariant notAMenu = QVariantList{1, 2};
    // The only item is a string where an item description map is expected.
    const QVariant badItem = QVariantMap{{"Items", QVariantList{QStringLiteral("Copy")}}};
    // With the leaf and 40 wrapping levels, the description nests 41 menus deep; the loader must
    // refuse this depth.
    QVariantMap deep{{"Title", "leaf"}, {"Items", QVariantList{}}};
    for (int i = 0; i < 40; ++i) {
        deep = QVariantMap{{"Title", "level"}, {"Items", QVariantList{deep}}};
    }
    // Each invalid description must both return null and leave a non-null Error.
    for (const QVariant& description : {notAMenu, badItem, QVariant(deep)}) {
        Error error;
        EXPECT_FALSE(MenuLoader::menuFromPropertyList(description, &error));
        EXPECT_FALSE(error.isNull());
    }
    Error error;
    // A path that does not exist fails the same way, through the file loader.
    EXPECT_FALSE(MenuLoader::menuFromFile(QStringLiteral("/no/such/menu.plist"), &error));
    EXPECT_FALSE(error.isNull());
}

TEST(MenuLoader, BuildsItemsSeparatorsAndSubmenus) {
    // The description uses Title, Identifier, Items, Action, Tag and Separator keys; the separator
    // entry needs no title.
    const QVariantMap description{
        {"Title", "Main"},
        {"Items",
         QVariantList{QVariantMap{
             {"Title", "Movie"},
             {"Identifier", "MovieMenu"},
             {"Items",
              QVariantList{QVariantMap{{"Title", "Capture"}, {"Action", "captureFrame:"}, {"Tag", 4001}},
                           QVariantMap{{"Separator", true}}, QVariantMap{{"Title", "Loop"}, {"Action", "loop:"}}}}}}}};
    std::unique_ptr<Menu> menu = MenuLoader::menuFromPropertyList(description);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items().size(), 1);
    Menu* movie = menu->items().constFirst()->submenu();
    ASSERT_TRUE(movie);
    // Identifier becomes the submenu's object name, which is how outlets are found.
    EXPECT_EQ(movie->objectName(), QStringLiteral("MovieMenu"));
    ASSERT_EQ(movie->items().size(), 3);
    EXPECT_EQ(movie->items()[0]->tag(), 4001);
    EXPECT_EQ(movie->items()[0]->actionName(), QStringLiteral("captureFrame:"));
    // A separator counts as an item, which is why the Movie menu has three.
    EXPECT_TRUE(movie->items()[1]->isSeparator());
    EXPECT_EQ(movie->itemWithTitle(QStringLiteral("Loop"))->actionName(), QStringLiteral("loop:"));
}

// A key equivalent without a KeyEquivalentModifierMask gets the Command key. A given mask replaces
// that default instead of adding to it.
TEST(MenuLoader, KeyEquivalentsGoWithTheCommandKeyUnlessTheyNameTheirModifiers) {
    const QVariantMap description{
        {"Title", "File"},
        {"Items",
         QVariantList{QVariantMap{{"Title", "Save"}, {"Action", "saveDocument:"}, {"KeyEquivalent", "s"}},
                      QVariantMap{{"Title", "Save As…"},
                                  {"Action", "saveDocumentAs:"},
                                  {"KeyEquivalent", "s"},
                                  {"KeyEquivalentModifierMask", KeyCodes::CommandKeyMask | KeyCodes::ShiftKeyMask}},
                      QVariantMap{{"Title", "Revert"}, {"Action", "revertDocumentToSaved:"}}}}};
    std::unique_ptr<Menu> menu = MenuLoader::menuFromPropertyList(description);
    ASSERT_TRUE(menu);
    // Command appears as Ctrl in the Qt shortcut.
    EXPECT_EQ(menu->itemWithTitle(QStringLiteral("Save"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(menu->itemWithTitle(QStringLiteral("Save As…"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // An item without a KeyEquivalent gets an empty shortcut.
    EXPECT_TRUE(menu->itemWithTitle(QStringLiteral("Revert"))->shortcut().isEmpty());

    // The program's own menu: the file commands a user reaches for first have their keys.
    Error error;
    std::unique_ptr<Menu> main =
        MenuLoader::menuFromFile(platform::testing::resourcesDir() + QStringLiteral("/MainMenu.plist"), &error);
    ASSERT_TRUE(main) << error.localizedDescription().toStdString();
    // The table is keyed by action name, and QHash::insert replaces earlier entries, so for a
    // repeated action only the last item's shortcut is kept.
    QHash<QString, QKeySequence> keys;
    for (MenuItem* item : main->allItems()) {
        keys.insert(item->actionName(), item->shortcut());
    }
    for (const auto& [action, key] : {std::pair{"newDocument:", Qt::Key_N}, std::pair{"openDocument:", Qt::Key_O},
                                      std::pair{"performClose:", Qt::Key_W}, std::pair{"saveDocument:", Qt::Key_S},
                                      std::pair{"terminate:", Qt::Key_Q}}) {
        // value() gives an empty sequence for an action that is not there, so a missing action
        // fails the comparison instead of crashing.
        EXPECT_EQ(keys.value(QString::fromLatin1(action)), QKeySequence(Qt::CTRL | key)) << action;
    }
}

} // namespace
