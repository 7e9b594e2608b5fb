/*
 * Reads the shortcut table from the user defaults and acts on it. factoryShortcuts loads and
 * localises the bundled table, and registerDefaultShortcuts places it in the registration domain.
 * installMenuKeyEquivalents copies menu records' hot keys into the main menu. The perform methods
 * find the first matching record through findRecord, then either send its selector along the
 * action chain or perform the menu item that menuItemForRecord resolves by tag or title. Every
 * lookup rereads the default, so nothing is cached between calls.
 */
#include "ShortcutPresets.h"

#include "ActionChain.h"
#include "Application.h"
#include "Bundle.h"
#include "DXHotkey.h"
#include "DXLog.h"
#include "DXPlistLocalizer.h"
#include "KeyCodes.h"
#include "Menu.h"
#include "MenuItem.h"
#include "Object.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QDebug>

#include <functional>

using namespace platform;

namespace {

// Calls visit(record) for every record of the table in order until it answers true; returns
// that record (empty when none did).
QVariantMap findRecord(const std::function<bool(const QVariantMap&)>& visit) {
    // Groups and items that are not maps convert to empty maps or lists, so malformed parts of the
    // table are simply passed over.
    for (const QVariant& group : ShortcutPresets::currentShortcuts()) {
        for (const QVariant& item : group.toMap().value(ShortcutPresets::ItemsKey).toList()) {
            const QVariantMap record = item.toMap();
            // Empty records are never offered to visit, so a visitor can assume a record has at
            // least one key.
            if (!record.isEmpty() && visit(record)) {
                return record;
            }
        }
    }
    return {};
}

bool isEnabled(const QVariantMap& record) {
    const QVariant enabled = record.value(ShortcutPresets::EnabledKey);
    // A missing or nil Enabled value counts as disabled; a record must say true to take part.
    return !isNil(enabled) && enabled.toBool();
}

std::optional<DXHotkey> hotkeyOf(const QVariantMap& record) {
    // When the Hotkey dictionary yields no hot key, the record has no combination; the key code is
    // checked here as well.
    std::optional<DXHotkey> hotkey = DXHotkey::hotkeyWithDictionary(record.value(ShortcutPresets::HotkeyKey).toMap());
    if (hotkey && hotkey->keyCode() < 0) {
        return std::nullopt; // a negative key code means no combination
    }
    return hotkey;
}

// An "Item" record: its selector along the chain, with its parameter as sender.
bool performItemRecord(const QVariantMap& record) {
    const QString selector = record.value(ShortcutPresets::MethodSelectorKey).toString();
    if (selector.isEmpty()) {
        return false;
    }
    // The action goes out with a null target; the result is whatever sendAction reports about its
    // delivery.
    return ActionChain::sendAction(selector, nullptr, record.value(ShortcutPresets::MethodParamKey));
}

// Removes every double quote and lower-cases the rest; for example "\"Next Frame\"" becomes next
// frame.
QString normalized(const QString& text) {
    QString result = text;
    result.remove(QLatin1Char('"'));
    return result.toLower();
}

} // namespace

QVariantList ShortcutPresets::currentShortcuts() {
    return UserDefaults::standardUserDefaults().arrayForKey(UserShortcutsKey);
}

QVariantList ShortcutPresets::factoryShortcuts() {
    // Looks up ShortcutPresets.plist in the main bundle; an empty path means the resource is
    // missing.
    const QString path = Bundle::mainBundle()->pathForResource(PresetsResource, QStringLiteral("plist"));
    if (path.isEmpty()) {
        DXLog(QStringLiteral("Shortcut presets not found in bundle."));
        return {};
    }
    Error error;
    const std::optional<QVariant> plist = PropertyList::fromFile(path, &error);
    const QVariantList top = plist ? plist->toList() : QVariantList();
    // The file must be an array whose first element is a dictionary. The logged error may carry
    // nothing when the file parsed but has the wrong shape.
    if (top.isEmpty() || top.constFirst().typeId() != QMetaType::QVariantMap) {
        DXLog(QStringLiteral("Shortcut presets in bundle are not readable: %@"), error);
        return {};
    }
    // The groups are the Items of that first dictionary.
    const QVariantList groups = top.constFirst().toMap().value(ItemsKey).toList();
    // Each group is translated through the ShortcutPresetsPlist strings table before being
    // returned.
    return DXPlistLocalizer::localizeArray(groups, PresetsStringsTable, nullptr);
}

void ShortcutPresets::registerDefaultShortcuts() {
    const QVariantList table = factoryShortcuts();
    // An empty table registers nothing, so "User Shortcuts" stays unset and every lookup finds no
    // records.
    if (!table.isEmpty()) {
        UserDefaults::standardUserDefaults().registerDefaults({{UserShortcutsKey, table}});
    }
}

MenuItem* ShortcutPresets::menuItemForTag(int tag, Menu* menu) {
    if (!menu) {
        return nullptr;
    }
    // The menu's own items are checked before any submenu is entered, so an item at this level
    // wins over a deeper one with the same tag.
    if (MenuItem* own = menu->itemWithTag(tag)) {
        return own;
    }
    for (MenuItem* item : menu->items()) {
        if (MenuItem* found = menuItemForTag(tag, item->submenu())) {
            return found;
        }
    }
    return nullptr;
}

MenuItem* ShortcutPresets::menuItemForTitle(const QString& title, Menu* menu) {
    if (!menu) {
        return nullptr;
    }
    if (MenuItem* own = menu->itemWithTitle(title)) {
        return own;
    }
    for (MenuItem* item : menu->items()) {
        if (MenuItem* found = menuItemForTitle(title, item->submenu())) {
            return found;
        }
    }
    return nullptr;
}

MenuItem* ShortcutPresets::menuItemForRecord(const QVariantMap& record, Menu* menu) {
    // A missing, zero or negative tag goes straight to the title lookup. For example, tag 12 with
    // no matching item also falls back to the record's Name.
    const int tag = record.value(MenuItemTagKey).toInt();
    if (tag > 0) {
        if (MenuItem* item = menuItemForTag(tag, menu)) {
            return item;
        }
    }
    return menuItemForTitle(record.value(NameKey).toString(), menu);
}

void ShortcutPresets::installMenuKeyEquivalents() {
    // A null main menu makes menuItemForRecord return null for every record, so the loop changes
    // nothing.
    Menu* mainMenu = Application::mainMenu();
    for (const QVariant& group : currentShortcuts()) {
        for (const QVariant& entry : group.toMap().value(ItemsKey).toList()) {
            const QVariantMap record = entry.toMap();
            // Only MenuItem records stand for menu items; Item and Category records are skipped
            // here.
            if (record.value(TypeKey).toString() != MenuItemType) {
                continue;
            }
            MenuItem* item = menuItemForRecord(record, mainMenu);
            if (!item) {
                continue;
            }
            if (!isEnabled(record)) {
                item->setKeyEquivalent(QString()); // the modifier mask stays as it was
                continue;
            }
            const std::optional<DXHotkey> hotkey = hotkeyOf(record);
            if (!hotkey) {
                item->setKeyEquivalent(QString());
                continue;
            }
            // Only the key-equivalent bits of the stored flags reach the item, and the mask is set
            // before the character.
            item->setKeyEquivalentModifierMask(hotkey->modifierFlags() & KeyCodes::KeyEquivalentModifierMask);
            item->setKeyEquivalent(DXHotkey::keyBindingCharacterStringForKeyCode(hotkey->keyCode()));
        }
    }
}

QVariantMap ShortcutPresets::shortcutDictForKeyCode(int keyCode, quint32 modifierFlags) {
    // Only the incoming flags are masked. The record's flags are compared as stored, so a record
    // matches only when its stored flags hold no bits outside this mask.
    const quint32 wanted = modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask;
    return findRecord([&](const QVariantMap& record) {
        if (!isEnabled(record)) {
            return false;
        }
        const std::optional<DXHotkey> hotkey = hotkeyOf(record);
        // findRecord stops at the first match, so a later record with the same combination is
        // never reached.
        return hotkey && hotkey->keyCode() == keyCode && hotkey->modifierFlags() == wanted;
    });
}

bool ShortcutPresets::performActionForKeyCode(int keyCode, quint32 modifierFlags) {
    const QVariantMap record = shortcutDictForKeyCode(keyCode, modifierFlags);
    if (record.isEmpty()) {
        return false;
    }
    const QString type = record.value(TypeKey).toString();
    if (type == MenuItemType) {
        MenuItem* item = menuItemForRecord(record, Application::mainMenu());
        // A missing, disabled or action-less item answers false; no other record is tried.
        if (!item || !item->isEnabled() || item->actionName().isEmpty()) {
            return false;
        }
        return item->performAction();
    }
    if (type == ItemType) {
        return performItemRecord(record);
    }
    // Category records and records of unknown type perform nothing.
    return false;
}

bool ShortcutPresets::performAction(const QString& text, const QString& keyName, const QString& checkKey) {
    const QString wanted = normalized(text);
    // Text made only of quotes normalises to empty and matches nothing.
    if (wanted.isEmpty()) {
        return false;
    }
    const QVariantMap record = findRecord([&](const QVariantMap& candidate) {
        const QVariant value = candidate.value(keyName);
        // Records without the key are never candidates.
        if (isNil(value)) {
            return false;
        }
        // With a check key, the candidate's value for that key must be present and true.
        if (!checkKey.isEmpty()) {
            const QVariant check = candidate.value(checkKey);
            if (isNil(check) || !check.toBool()) {
                return false;
            }
        }
        return value.toString() == wanted; // the stored value is compared as it is
    });
    if (record.isEmpty()) {
        return false;
    }
    const QString type = record.value(TypeKey).toString();
    // An Item record goes by its selector, with no menu lookup.
    if (type == ItemType) {
        return performItemRecord(record);
    }
    if (type == MenuItemType) {
        MenuItem* item = menuItemForRecord(record, Application::mainMenu());
        // Spoken and scripted commands do not look at the item's enabled state.
        return item && item->performAction();
    }
    // The record matched but is neither an Item nor a MenuItem record, for example a Category
    // record.
    qWarning("%s: No valid item found.", "ShortcutPresets::performAction(text, keyName, checkKey)");
    return false;
}

bool ShortcutPresets::performActionForSpeechPhrase(const QString& phrase) {
    // Speech records must have Enabled set to true.
    return performAction(phrase, SpeechKey, EnabledKey);
}

bool ShortcutPresets::performActionForAppleScript(const QString& name) {
    // No check key is given, so disabled scripting records still run.
    return performAction(name, AppleScriptActionKey, QString());
}

QStringList ShortcutPresets::allActionNamesOfKeyName(const QString& keyName, const QString& checkKey) {
    QStringList names;
    findRecord([&](const QVariantMap& record) {
        const QVariant value = record.value(keyName);
        if (isNil(value)) {
            return false;
        }
        // Wrapping the check value under EnabledKey applies isEnabled's nil-or-false rule to any
        // check key.
        if (!checkKey.isEmpty() && !isEnabled(QVariantMap{{EnabledKey, record.value(checkKey)}})) {
            return false;
        }
        names.append(value.toString());
        // Because the visitor always answers false, findRecord visits every record and its empty
        // result is dropped.
        return false; // walk the whole table
    });
    return names;
}

QStringList ShortcutPresets::allSpeechPhrases() { return allActionNamesOfKeyName(SpeechKey, EnabledKey); }

QStringList ShortcutPresets::allAppleScriptActionNames() {
    return allActionNamesOfKeyName(AppleScriptActionKey, QString());
}
