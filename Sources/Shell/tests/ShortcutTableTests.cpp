/*
 * Tests the shortcut table: looking up records by key combination, performing them by key, speech
 * phrase or script name, listing names, finding menu items by tag or title, and turning records
 * into menu key equivalents. Most tests store dispatchTable() over ShellFixture's menu and read
 * what the responder received. KeyDispatchThroughQt sends real key events to a shown document
 * window under the offscreen platform, so menu shortcuts, validation and the application's table
 * fallback all take part. FactoryTable checks the bundled factory table against the bundled main
 * menu and against a separate plist reader.
 */
#include "Bundle.h"
#include "FWTApplication.h"
#include "FWTDocumentWindow.h"
#include "KeyEquivalentDispatcher.h"
#include "MenuLoader.h"
#include "Object.h"
#include "PropertyList.h"
#include "ShellTestFixture.h"
#include "TestEnvironment.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace platform;
using namespace shelltest;

namespace {

// Two groups; the first has a disabled record before an enabled one with the same keys.
QVariantList dispatchTable() {
    // The second group holds records each dispatch path must pass over. They include a missing
    // selector, a selector nobody implements, an unknown tag that falls back to the title, and a
    // title no menu has. Also there are key code -1, a hotkey in the KeyCode/ModifierCode
    // spelling, an unknown type and stored capitals.
    return table({
        {
            menuRecord(QStringLiteral("Disabled Capture"), 4001, false, hotkey(40, Cmd)),
            menuRecord(QStringLiteral("Capture Frame"), 4001, true, hotkey(40, Cmd), QStringLiteral("capture"),
                       QStringLiteral("capture frame")),
            menuRecord(QStringLiteral("Loop"), 4008, true, hotkey(37, Cmd | Shift), QStringLiteral("loop"),
                       QStringLiteral("loop")),
            menuRecord(QStringLiteral("Loop again"), 4008, true, hotkey(37, Cmd | Shift)), // never reached: first wins
            menuRecord(QStringLiteral("Undo"), 0, true, hotkey(6, Cmd), QStringLiteral("undo"), QStringLiteral("undo")),
        },
        {
            itemRecord(QStringLiteral("Time Display"), QStringLiteral("toggleTimeHUD:"), true, hotkey(17, Cmd | Opt),
                       QStringLiteral("time display"), QStringLiteral("time display"), QVariantMap{{"from", "table"}}),
            itemRecord(QStringLiteral("No Selector"), QString(), true, hotkey(16, Cmd)),
            itemRecord(QStringLiteral("Nobody Answers"), QStringLiteral("noSuchAction:"), true, hotkey(15, Cmd)),
            menuRecord(QStringLiteral("Hidden Command"), 4008, false, hotkey(14, Cmd), QStringLiteral("hidden"),
                       QStringLiteral("hidden command")),
            menuRecord(QStringLiteral("Actual Size"), 9999, true, hotkey(25, Cmd)), // unknown tag: by title
            menuRecord(QStringLiteral("Not In Any Menu"), 0, true, hotkey(24, Cmd)),
            menuRecord(QStringLiteral("No Key"), 0, true, hotkey(-1, 0)),
            menuRecord(QStringLiteral("Old Spelling"), 4008, true,
                       QVariantMap{{"KeyCode", 11}, {"ModifierCode", qint64(Cmd | 0x100)}}),
            QVariantMap{{"Type", "Other"},
                        {"Name", "Strange"},
                        {"Enabled", true},
                        {"Hotkey", hotkey(13, Cmd)},
                        {"AppleScript Action", "strange"}},
            menuRecord(QStringLiteral("Capitalised"), 4001, true, {}, QStringLiteral("Capital"),
                       QStringLiteral("Capital")),
        },
    });
}

// Every test here starts from ShellFixture's menu with dispatchTable() stored.
class ShortcutTable : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        setTable(dispatchTable());
    }
};

// The lookup returns the first enabled record whose key code and counted modifier bits match. When
// none matches it returns an empty map, whose Name reads as "".
TEST_F(ShortcutTable, LookupByKeyAndFlags) {
    const struct {
        int keyCode;
        quint32 flags;
        const char* expected; // record name, or "" for none
    } rows[] = {
        {40, Cmd, "Capture Frame"},         // the disabled record before it is skipped
        {40, Cmd | Shift, ""},              // Shift makes another combination
        {40, Cmd | Caps, ""},               // so does Caps Lock
        {40, Cmd | 0x108, "Capture Frame"}, // device-dependent low bits do not count
        {37, Cmd | Shift, "Loop"},          // two records, the first in table order wins
        {17, Cmd | Opt, "Time Display"},    // the record's type plays no part
        {14, Cmd, ""},                      // disabled
        {11, Cmd, "Old Spelling"},          // "ModifierCode" read, masked
        {-1, 0, ""},                        // a negative key code is no combination
        {6, 0, ""},
    };
    for (const auto& row : rows) {
        // shortcutDictForKeyCode consults only the table and never the menu's enabled state.
        const QVariantMap record = ShortcutPresets::shortcutDictForKeyCode(row.keyCode, row.flags);
        EXPECT_EQ(record.value("Name").toString(), QString::fromLatin1(row.expected))
            << "key " << row.keyCode << " flags 0x" << std::hex << row.flags;
    }
}

// performActionForKeyCode reports whether an action was sent. The false rows show each way a
// record that was found can still fail to act.
TEST_F(ShortcutTable, PerformByKey) {
    const struct {
        int keyCode;
        quint32 flags;
        bool performed;
        const char* action;
    } rows[] = {
        {40, Cmd, true, "captureButtonPressed"},
        {37, Cmd | Shift, true, "playBackLoopModeChanged"},
        {6, Cmd, true, "undo"},                 // menu record found by title (tag 0)
        {25, Cmd, true, "zoomByMenuTag"},       // unknown tag, found by title in a submenu
        {17, Cmd | Opt, true, "toggleTimeHUD"}, // an action record
        {16, Cmd, false, ""},                   // no selector
        {15, Cmd, false, ""},                   // nobody implements the selector
        {24, Cmd, false, ""},                   // no menu item has it
        {13, Cmd, false, ""},                   // a type the table does not know
        {40, Cmd | Shift, false, ""},
    };
    for (const auto& row : rows) {
        responder.received.clear();
        EXPECT_EQ(ShortcutPresets::performActionForKeyCode(row.keyCode, row.flags), row.performed)
            << "key " << row.keyCode;
        // value(0) yields an empty string when nothing arrived, which matches the rows that expect
        // "".
        EXPECT_EQ(responder.received.value(0), QString::fromLatin1(row.action)) << "key " << row.keyCode;
    }
    // The menu item is the sender of a menu record; the record's parameter that of an item.
    responder.senders.clear();
    // Key 40 with Command resolves to the Capture menu record, so the menu item itself must arrive
    // as sender.
    ShortcutPresets::performActionForKeyCode(40, Cmd);
    EXPECT_EQ(objectFromValue(responder.senders.value(0)), capture);
    responder.senders.clear();
    // The Time Display record carries MethodParam {from: table}, which must arrive unchanged as
    // the sender.
    ShortcutPresets::performActionForKeyCode(17, Cmd | Opt);
    EXPECT_EQ(responder.senders.value(0).toMap().value("from").toString(), QStringLiteral("table"));
}

// Key dispatch respects the menu item's validated state, while speech and script reach the record
// regardless. Those two calls give the two entries.
TEST_F(ShortcutTable, DisabledMenuItemIsNotPerformedByKeyButBySpeechAndScript) {
    responder.disabledTags = {4001};
    // Without revalidate() the item would keep the enabled state from SetUp.
    revalidate();
    ASSERT_FALSE(capture->isEnabled());
    EXPECT_FALSE(ShortcutPresets::performActionForKeyCode(40, Cmd));
    EXPECT_TRUE(responder.received.isEmpty());
    EXPECT_TRUE(ShortcutPresets::performActionForSpeechPhrase(QStringLiteral("capture")));
    EXPECT_TRUE(ShortcutPresets::performActionForAppleScript(QStringLiteral("capture frame")));
    EXPECT_EQ(responder.received.size(), 2);
}

// Input is lower-cased and stripped of double quotes before comparing, but stored values are not.
// That is why "Capital" in the table can never match.
TEST_F(ShortcutTable, PerformByPhraseAndScriptName) {
    const struct {
        const char* text;
        bool speech; // true: spoken; false: scripted
        bool performed;
    } rows[] = {
        {"capture", true, true},         {"CAPTURE", true, true}, // lower-cased before comparing
        {"\"Capture\"", true, true},                              // double quotes removed
        {"capture frame", false, true},  {"Capture Frame", false, true},
        {"hidden", true, false},         // speech only reaches enabled records
        {"hidden command", false, true}, // scripts reach disabled records too
        {"Capital", true, false},        // a stored capital never matches
        {"capital", true, false},        {"", true, false},
        {"\"\"", false, false},          {"strange", false, false}, // a type the table does not know
        {"time display", true, true},
    };
    for (const auto& row : rows) {
        responder.received.clear();
        const QString text = QString::fromLatin1(row.text);
        // Speech rows go through the phrase lookup and script rows through the script-name lookup.
        const bool performed = row.speech ? ShortcutPresets::performActionForSpeechPhrase(text)
                                          : ShortcutPresets::performActionForAppleScript(text);
        EXPECT_EQ(performed, row.performed) << (row.speech ? "spoken " : "scripted ") << row.text;
    }
}

// Both lists follow table order. The speech list leaves out the disabled "hidden" record, while
// the script list keeps disabled records and the unknown type "strange".
TEST_F(ShortcutTable, NameListsInTableOrder) {
    EXPECT_EQ(ShortcutPresets::allSpeechPhrases(), (QStringList{"capture", "loop", "undo", "time display", "Capital"}));
    EXPECT_EQ(ShortcutPresets::allAppleScriptActionNames(),
              (QStringList{"capture frame", "loop", "undo", "time display", "hidden command", "strange", "Capital"}));
    // With an empty table, no names are listed and no key performs anything.
    setTable({});
    EXPECT_TRUE(ShortcutPresets::allSpeechPhrases().isEmpty());
    EXPECT_TRUE(ShortcutPresets::allAppleScriptActionNames().isEmpty());
    EXPECT_FALSE(ShortcutPresets::performActionForKeyCode(40, Cmd));
}

// A search looks at a menu's own items before its submenus. No match or a null menu gives nullptr.
TEST_F(ShortcutTable, MenuItemSearchOwnItemsFirstThenSubmenus) {
    Menu top;
    auto* first = new Menu(QStringLiteral("First"));
    MenuItem* deep = first->addItem(QStringLiteral("Same"), QString(), 77);
    top.addSubmenu(first);
    // own is added after the submenu yet is found first, so the search order does not follow
    // insertion order.
    MenuItem* own = top.addItem(QStringLiteral("Same"), QString(), 77);
    EXPECT_EQ(ShortcutPresets::menuItemForTag(77, &top), own);
    EXPECT_EQ(ShortcutPresets::menuItemForTitle(QStringLiteral("Same"), &top), own);
    EXPECT_EQ(ShortcutPresets::menuItemForTag(77, first), deep);
    EXPECT_EQ(ShortcutPresets::menuItemForTag(78, &top), nullptr);
    EXPECT_EQ(ShortcutPresets::menuItemForTag(77, nullptr), nullptr);
}

TEST_F(ShortcutTable, MenuKeyEquivalentsFollowTheTable) {
    // The disabled Loop record must clear the key equivalent but keep this mask.
    loop->setKeyEquivalentModifierMask(Opt); // a mask the disabled record must leave alone
    undo->setKeyEquivalent(QStringLiteral("q"));
    setTable(table({{
        menuRecord(QStringLiteral("Capture Frame"), 4001, true, hotkey(123, Cmd | Pad | Fn)), // an arrow
        menuRecord(QStringLiteral("Loop"), 4008, false, hotkey(37, Cmd)),
        menuRecord(QStringLiteral("Undo"), 0, true, hotkey(6, Cmd | Shift | Caps)),
        menuRecord(QStringLiteral("Actual Size"), 53100, true, hotkey(96, 0)), // F5
    }}));
    // Each record's hotkey is written to its menu item. Only Shift, Control, Option and Command
    // are kept in the mask, so Pad, Fn and Caps are dropped. Example: Undo's Cmd|Shift|Caps
    // becomes Cmd|Shift.
    ShortcutPresets::installMenuKeyEquivalents();
    EXPECT_EQ(capture->keyEquivalent(), QString(QChar(0xF702)));
    EXPECT_EQ(capture->keyEquivalentModifierMask(), Cmd); // only Shift, Control, Option, Command
    EXPECT_EQ(capture->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Left));
    EXPECT_TRUE(loop->keyEquivalent().isEmpty());
    EXPECT_EQ(loop->keyEquivalentModifierMask(), Opt);
    EXPECT_TRUE(loop->shortcut().isEmpty());
    // The table's key replaces the "q" set just before.
    EXPECT_EQ(undo->keyEquivalent(), QStringLiteral("z"));
    EXPECT_EQ(undo->keyEquivalentModifierMask(), Cmd | Shift);
    EXPECT_EQ(actualSize->shortcut(), QKeySequence(Qt::Key_F5));

    // Enabling the record again restores its combination.
    setTable(table({{menuRecord(QStringLiteral("Loop"), 4008, true, hotkey(37, Cmd))}}));
    ShortcutPresets::installMenuKeyEquivalents();
    EXPECT_EQ(loop->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
}

// Key presses through Qt under the offscreen platform: the menu's shortcut, validation just
// before it, the application's table fallback and the document window's space bar.
class KeyDispatchThroughQt : public ShortcutTable {
protected:
    // Order matters here. The table is stored and installed first, then Loop's menu key is removed
    // so Space is not taken by the menu. The fallback handler goes in before the window is shown.
    void SetUp() override {
        ShortcutTable::SetUp();
        setTable(table({{
            menuRecord(QStringLiteral("Capture Frame"), 4001, true, hotkey(40, Cmd)),
            menuRecord(QStringLiteral("Loop"), 4008, true, hotkey(KeyCodes::KeySpace, 0)),
            itemRecord(QStringLiteral("Time Display"), QStringLiteral("toggleTimeHUD:"), true, hotkey(97, Fn)), // F6
        }}));
        ShortcutPresets::installMenuKeyEquivalents();
        // The space bar reaches the document window, not a menu shortcut.
        loop->setKeyEquivalent(QString());
        // The application's key-equivalent handler is the fallback for presses that no menu
        // shortcut took.
        KeyEquivalentDispatcher::install(&FWTApplication::handleKeyEquivalent);
        window.setCentralWidget(new QLabel(QStringLiteral("document")));
        mainMenu.attachTo(window.menuBar());
        window.show();
        window.activateWindow();
        // Key clicks only reach a window that is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override {
        // The dispatcher is removed before the base TearDown clears the delegate and the main menu
        // it would call into.
        KeyEquivalentDispatcher::uninstall();
        ShortcutTable::TearDown();
    }
    FWTDocumentWindow window;
};

TEST_F(KeyDispatchThroughQt, ShortcutFiresOnlyWhenValidNow) {
    // Ctrl+K is expected to reach the record with key code 40 and Command.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(responder.received, QStringList{QStringLiteral("captureButtonPressed")});

    // Enabled at the last validation, refused now: neither the shortcut nor the table's
    // fallback performs it.
    responder.received.clear();
    ASSERT_TRUE(capture->isEnabled());
    responder.disabledTags = {4001};
    // The item is validated at the moment of the press, so the refusal takes effect without
    // revalidate(), and isEnabled shows it afterwards.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(responder.received.isEmpty());
    EXPECT_FALSE(capture->isEnabled());
}

TEST_F(KeyDispatchThroughQt, ActionRecordsWorkThroughTheFallback) {
    // Time Display is an action record with no menu item, so only the table fallback can perform
    // it.
    QTest::keyClick(&window, Qt::Key_F6);
    EXPECT_EQ(responder.received, QStringList{QStringLiteral("toggleTimeHUD")});
}

TEST_F(KeyDispatchThroughQt, BareSpaceBarGoesToTheTable) {
    // Space has no menu shortcut here, so it must come through the document window to the table's
    // Loop record.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(responder.received, QStringList{QStringLiteral("playBackLoopModeChanged")});
    responder.received.clear();
    QTest::keyClick(&window, Qt::Key_Space, Qt::ShiftModifier); // not offered: Shift held
    EXPECT_TRUE(responder.received.isEmpty());
}

// The factory table and the main menu authored together.
class FactoryTable : public ::testing::Test {
protected:
    // Defaults are reset on both sides so registered and stored tables don't leak between tests.
    void SetUp() override { UserDefaults::resetStandardUserDefaultsForTesting(); }
    void TearDown() override { UserDefaults::resetStandardUserDefaultsForTesting(); }
};

// registerDefaultShortcuts only registers the factory table as a fallback. A stored empty user
// table hides it, and removing the user key brings it back.
TEST_F(FactoryTable, RegisteredAsFallbackAndBackWhenTheUserTableIsRemoved) {
    ShortcutPresets::registerDefaultShortcuts();
    const QVariantList factory = ShortcutPresets::currentShortcuts();
    ASSERT_FALSE(factory.isEmpty());
    // Registering wrote nothing to the persistent domain.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().persistentDomain().isEmpty()); // never written
    UserDefaults::standardUserDefaults().setObject(QVariantList{}, ShortcutPresets::UserShortcutsKey);
    EXPECT_TRUE(ShortcutPresets::currentShortcuts().isEmpty());
    UserDefaults::standardUserDefaults().removeObjectForKey(ShortcutPresets::UserShortcutsKey);
    EXPECT_EQ(ShortcutPresets::currentShortcuts(), factory);
}

// Checks the bundled table's consistency. Each MenuItem record must resolve in the loaded main
// menu to an item with an action, and other records need a selector ending in a colon. Key
// combinations must be unique, stored names lower-case and quote-free, and speech phrases unique.
TEST_F(FactoryTable, EveryMenuRecordNamesAnItemOfTheMainMenuAndKeysAreUnique) {
    ShortcutPresets::registerDefaultShortcuts();
    Error error;
    std::unique_ptr<Menu> menu = MenuLoader::menuFromFile(
        Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")), &error);
    ASSERT_TRUE(menu) << error.localizedDescription().toStdString();
    QSet<QPair<int, quint32>> combinations;
    QSet<QString> phrases;
    int menuRecords = 0;
    for (const QVariant& group : ShortcutPresets::currentShortcuts()) {
        EXPECT_EQ(group.toMap().value("Type").toString(), QStringLiteral("Category"));
        for (const QVariant& entry : group.toMap().value("Items").toList()) {
            const QVariantMap record = entry.toMap();
            const QString name = record.value("Name").toString();
            if (record.value("Type") == QStringLiteral("MenuItem")) {
                ++menuRecords;
                MenuItem* item = ShortcutPresets::menuItemForRecord(record, menu.get());
                ASSERT_TRUE(item) << name.toStdString();
                EXPECT_FALSE(item->actionName().isEmpty()) << name.toStdString();
            } else {
                EXPECT_TRUE(record.value("MethodSelector").toString().endsWith(':')) << name.toStdString();
            }
            // Records without a hotkey or with a negative key code take no part in the uniqueness
            // check.
            if (const auto key = DXHotkey::hotkeyWithDictionary(record.value("Hotkey").toMap());
                key && key->keyCode() >= 0) {
                EXPECT_FALSE(combinations.contains({key->keyCode(), key->modifierFlags()})) << name.toStdString();
                combinations.insert({key->keyCode(), key->modifierFlags()});
            }
            for (const char* key : {"Speech", "AppleScript Action"}) {
                const QString value = record.value(QString::fromLatin1(key)).toString();
                // Input is lower-cased and unquoted before matching, so a stored capital or quote
                // would make the name unreachable.
                EXPECT_EQ(value, value.toLower()) << name.toStdString();
                EXPECT_FALSE(value.contains('"')) << name.toStdString();
            }
            const QString phrase = record.value("Speech").toString();
            if (!phrase.isEmpty()) {
                EXPECT_FALSE(phrases.contains(phrase)) << phrase.toStdString();
                phrases.insert(phrase);
            }
        }
    }
    // A lower bound, so a table that failed to load or was cut short cannot pass the loop checks
    // trivially.
    EXPECT_GT(menuRecords, 20);
}

TEST_F(FactoryTable, ResourceReadsWithAnIndependentReader) {
    const QString python = platform::testing::findTool(QStringLiteral("python3"));
    ASSERT_FALSE(python.isEmpty());
    const QString path =
        Bundle::mainBundle()->pathForResource(QStringLiteral("ShortcutPresets"), QStringLiteral("plist"));
    QProcess process;
    // The script treats the file's root as a list whose first element holds the groups under
    // Items. It prints the total count of records across all those groups.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import plistlib,sys; t=plistlib.load(open(sys.argv[1],'rb')); "
                                          "g=t[0]['Items']; print(sum(len(x['Items']) for x in g))"),
                           path});
    // Waits up to 20 seconds for the reader to finish.
    ASSERT_TRUE(process.waitForFinished(20000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    int records = 0;
    for (const QVariant& group : ShortcutPresets::factoryShortcuts()) {
        records += int(group.toMap().value("Items").toList().size());
    }
    // The reader's count must equal the number of records factoryShortcuts() reads from the same
    // resource.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt(), records);
}

} // namespace
