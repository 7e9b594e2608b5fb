/*
 * Shared pieces for the shell tests. ShellResponder records each action slot it receives and
 * decides whether a menu item is valid. The inline helpers build shortcut table records as the
 * nested maps stored in user defaults. ShellFixture builds a small main menu and installs the
 * responder as application delegate. A test typically builds rows with menuRecord or itemRecord,
 * groups them with table(), stores them with setTable(), triggers an action, then reads
 * responder.received and responder.senders.
 */
#pragma once

#include "ActionChain.h"
#include "Application.h"
#include "DXHotkey.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "MenuItem.h"
#include "OffscreenPlatform.h"
#include "ShortcutPresets.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

// The application delegate of the shell tests: the receiver of the table's actions. It
// validates menu items through `enabledTags` (every tag when empty).
class ShellResponder : public QObject, public platform::MenuItemValidator {
    Q_OBJECT
public:
    // Action names in call order, without the selector's trailing colon.
    QStringList received;
    // Parallel to received: the sender at index i came with the action at index i.
    QVariantList senders;
    QList<int> disabledTags;

    // An item is valid unless its tag is listed in disabledTags, so an empty list accepts every
    // item.
    bool validateMenuItem(platform::MenuItem* item) override { return !disabledTags.contains(item->tag()); }

public slots:
    // Each slot name is a table selector without its colon, and the sender is stored as given.
    void captureButtonPressed(const QVariant& sender) { record(QStringLiteral("captureButtonPressed"), sender); }
    void playBackLoopModeChanged(const QVariant& sender) { record(QStringLiteral("playBackLoopModeChanged"), sender); }
    void undo(const QVariant& sender) { record(QStringLiteral("undo"), sender); }
    void toggleTimeHUD(const QVariant& sender) { record(QStringLiteral("toggleTimeHUD"), sender); }
    void zoomByMenuTag(const QVariant& sender) { record(QStringLiteral("zoomByMenuTag"), sender); }
    // Kept apart from received, so tests that count performed actions never see status updates.
    void updateSpeechRecognitionStatus(const QVariant& sender) { statuses << sender.toString(); }

public:
    QStringList statuses; // the speech status texts received, in order

private:
    // Appends to both lists together so their indexes stay aligned.
    void record(const QString& action, const QVariant& sender) {
        received << action;
        senders << sender;
    }
};

namespace shelltest {

// Short names for the modifier masks, combined with | in table rows.
constexpr quint32 Cmd = platform::KeyCodes::CommandKeyMask;
constexpr quint32 Shift = platform::KeyCodes::ShiftKeyMask;
constexpr quint32 Opt = platform::KeyCodes::AlternateKeyMask;
constexpr quint32 Caps = platform::KeyCodes::AlphaShiftKeyMask;
constexpr quint32 Pad = platform::KeyCodes::NumericPadKeyMask;
constexpr quint32 Fn = platform::KeyCodes::FunctionKeyMask;

// The hotkey's dictionary form, as stored under a record's Hotkey key.
inline QVariantMap hotkey(int keyCode, quint32 flags) { return DXHotkey(keyCode, flags).dictionaryRepresentation(); }

// Optional fields are left out rather than stored empty. An invalid hotkey, an empty speech phrase
// or an empty script name adds no key.
inline QVariantMap menuRecord(const QString& name, int tag, bool enabled, const QVariant& hotkeyValue = {},
                              const QString& speech = {}, const QString& script = {}) {
    QVariantMap record{{QStringLiteral("Type"), QStringLiteral("MenuItem")},
                       {QStringLiteral("Name"), name},
                       {QStringLiteral("MenuItemTag"), tag},
                       {QStringLiteral("Enabled"), enabled}};
    if (hotkeyValue.isValid()) {
        record.insert(QStringLiteral("Hotkey"), hotkeyValue);
    }
    if (!speech.isEmpty()) {
        record.insert(QStringLiteral("Speech"), speech);
    }
    if (!script.isEmpty()) {
        record.insert(QStringLiteral("AppleScript Action"), script);
    }
    return record;
}

inline QVariantMap itemRecord(const QString& name, const QString& selector, bool enabled,
                              const QVariant& hotkeyValue = {}, const QString& speech = {}, const QString& script = {},
                              const QVariant& param = {}) {
    // Built as a menu record, then retyped. Type is overwritten and MenuItemTag removed, and a
    // selector or parameter is added only when given.
    QVariantMap record = menuRecord(name, 0, enabled, hotkeyValue, speech, script);
    record.insert(QStringLiteral("Type"), QStringLiteral("Item"));
    record.remove(QStringLiteral("MenuItemTag"));
    if (!selector.isEmpty()) {
        record.insert(QStringLiteral("MethodSelector"), selector);
    }
    if (param.isValid()) {
        record.insert(QStringLiteral("MethodParam"), param);
    }
    return record;
}

// Each inner list becomes one Category group, in order, so table({}) yields an empty table.
inline QVariantList table(const QList<QVariantList>& groups) {
    QVariantList result;
    for (const QVariantList& items : groups) {
        result << QVariantMap{{QStringLiteral("Type"), QStringLiteral("Category")}, {QStringLiteral("Items"), items}};
    }
    return result;
}

} // namespace shelltest

// Fresh user defaults, a main menu with a Movie menu (Capture 4001, Loop 4008, Zoom 53100),
// an Edit menu (Undo, found by title) and the responder as application delegate.
class ShellFixture : public ::testing::Test {
protected:
    // The responder is made delegate before the loop below, so each item's first enabled state
    // comes from validateMenuItem.
    void SetUp() override {
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
        auto* movie = new platform::Menu(QStringLiteral("Movie"));
        capture = movie->addItem(QStringLiteral("Capture Frame"), QStringLiteral("captureButtonPressed:"), 4001);
        loop = movie->addItem(QStringLiteral("Loop"), QStringLiteral("playBackLoopModeChanged:"), 4008);
        auto* zoom = new platform::Menu(QStringLiteral("Zoom"));
        actualSize = zoom->addItem(QStringLiteral("Actual Size"), QStringLiteral("zoomByMenuTag:"), 53100);
        movie->addSubmenu(zoom);
        auto* edit = new platform::Menu(QStringLiteral("Edit"));
        undo = edit->addItem(QStringLiteral("Undo"), QStringLiteral("undo:"));
        mainMenu.addSubmenu(movie);
        mainMenu.addSubmenu(edit);
        platform::Application::setMainMenu(&mainMenu);
        platform::Application::setDelegate(&responder);
        mainMenu.allItems(); // (items exist before any validation)
        for (platform::MenuItem* item : mainMenu.allItems()) {
            item->validate();
        }
    }
    // Clears the global main menu and delegate, because mainMenu and responder go away with the
    // fixture.
    void TearDown() override {
        platform::Application::setDelegate(nullptr);
        platform::Application::setMainMenu(nullptr);
        platform::UserDefaults::resetStandardUserDefaultsForTesting();
    }

    // Stores the table under the user key, replacing any table stored before.
    void setTable(const QVariantList& groups) {
        platform::UserDefaults::standardUserDefaults().setObject(groups, ShortcutPresets::UserShortcutsKey);
    }
    // Call this after changing responder.disabledTags. Until then, isEnabled keeps the state from
    // the last validation.
    void revalidate() {
        for (platform::MenuItem* item : mainMenu.allItems()) {
            item->validate();
        }
    }

    platform::Menu mainMenu;
    // Items of mainMenu, set in SetUp. Capture, loop and actualSize are the items with tags 4001,
    // 4008 and 53100.
    platform::MenuItem* capture = nullptr;
    platform::MenuItem* loop = nullptr;
    platform::MenuItem* actualSize = nullptr;
    platform::MenuItem* undo = nullptr;
    ShellResponder responder;
};
