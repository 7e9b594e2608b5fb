#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The shortcut table: every keyboard shortcut, spoken command and scripted action of the
// application is one record of it, held in the user default "User Shortcuts" (an ordered
// array of groups, each with "Items", the records). Lookups take the first match in table
// order and read the user default each time, so they always see the current table.
// Class operations only; main thread.
class ShortcutPresets {
public:
    ShortcutPresets() = delete;

    inline static const QString UserShortcutsKey = QStringLiteral("User Shortcuts");
    // Record keys and values.
    inline static const QString TypeKey = QStringLiteral("Type");
    inline static const QString ItemsKey = QStringLiteral("Items");
    inline static const QString NameKey = QStringLiteral("Name");
    inline static const QString MenuItemTagKey = QStringLiteral("MenuItemTag");
    inline static const QString EnabledKey = QStringLiteral("Enabled");
    inline static const QString HotkeyKey = QStringLiteral("Hotkey");
    inline static const QString SpeechKey = QStringLiteral("Speech");
    inline static const QString AppleScriptActionKey = QStringLiteral("AppleScript Action");
    inline static const QString MethodSelectorKey = QStringLiteral("MethodSelector");
    inline static const QString MethodParamKey = QStringLiteral("MethodParam");
    inline static const QString CategoryType = QStringLiteral("Category");
    inline static const QString MenuItemType = QStringLiteral("MenuItem");
    inline static const QString ItemType = QStringLiteral("Item");
    // The resource holding the factory table, and the strings table translating it.
    inline static const QString PresetsResource = QStringLiteral("ShortcutPresets");
    inline static const QString PresetsStringsTable = QStringLiteral("ShortcutPresetsPlist");

    // Registers the localised factory table as the registration-domain value of
    // "User Shortcuts" (never written to the user's own defaults).
    static void registerDefaultShortcuts();
    // The localised factory table (its groups); empty when the resource is missing or bad.
    static QVariantList factoryShortcuts();

    // Copies the key combinations of the table's menu records into the main menu's key
    // equivalents; a disabled record's item loses its key equivalent.
    static void installMenuKeyEquivalents();

    // The menu's own first item with the tag (or exact title), else the first found in its
    // submenus, depth first in menu order; null without a menu or a match.
    static platform::MenuItem* menuItemForTag(int tag, platform::Menu* menu);
    static platform::MenuItem* menuItemForTitle(const QString& title, platform::Menu* menu);

    // The first enabled record whose hot key has the code and the same flags (both masked
    // to the device-independent bits); empty when none.
    static QVariantMap shortcutDictForKeyCode(int keyCode, quint32 modifierFlags);

    // Performs the record of a key combination: a menu record only while its item is
    // enabled (as last validated) and has an action; an action record by its selector.
    // True when the action was sent and received.
    static bool performActionForKeyCode(int keyCode, quint32 modifierFlags);
    // Performs the enabled record with this spoken phrase (quotes removed, lower-cased);
    // a menu record's item runs whatever its enabled state.
    static bool performActionForSpeechPhrase(const QString& phrase);
    // Performs the record with this scripting name, enabled or not.
    static bool performActionForAppleScript(const QString& name);
    static bool performAction(const QString& text, const QString& keyName, const QString& checkKey);

    // The values of one record key over the whole table, in order, only of records whose
    // check key is true when one is given. Empty for none.
    static QStringList allActionNamesOfKeyName(const QString& keyName, const QString& checkKey);
    static QStringList allSpeechPhrases();
    static QStringList allAppleScriptActionNames();

    // The table as it stands ("User Shortcuts").
    static QVariantList currentShortcuts();
    // The menu item a menu record stands for: by tag when above 0, else (or when no item has
    // the tag) by title; null when neither finds one.
    static platform::MenuItem* menuItemForRecord(const QVariantMap& record, platform::Menu* menu);
};
