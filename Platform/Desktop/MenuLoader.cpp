/*
 * Turns a property-list description into a tree of Menu objects. menuFromFile reads the file
 * through PropertyList and passes the root value to menuFromPropertyList. That method checks the
 * root is a dictionary, makes the top menu from its Title, and hands the Items list to fill. fill
 * walks the list in order and recurses into every entry that has Items to build a submenu. The
 * first bad entry stops the whole load: it is reported through the shared Error pointer and no
 * menu is returned.
 */
#include "MenuLoader.h"

#include "KeyCodes.h"
#include "Menu.h"
#include "MenuItem.h"
#include "PropertyList.h"

#include <memory>

namespace platform {

namespace {

// Error codes in this domain: 1 for a root or entry that is not a dictionary, 2 for nesting past
// MaximumDepth.
const QString MenuErrorDomain = QStringLiteral("MenuLoader");
// Menus nest a few levels; a description nesting deeper than this is not a menu.
constexpr int MaximumDepth = 16;

// depth counts the submenu levels above menu, with 0 for the top menu, so 16 nested submenus load
// and a 17th fails. It returns false with error set at the first bad entry; entries already added
// stay in menu, but the caller drops the whole menu.
bool fill(Menu* menu, const QVariantList& items, int depth, Error* error) {
    if (depth > MaximumDepth) {
        return setError(error, Error::withDescription(MenuErrorDomain, 2, QStringLiteral("Menus nest too deeply.")));
    }
    for (const QVariant& entry : items) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            return setError(
                error, Error::withDescription(MenuErrorDomain, 1, QStringLiteral("A menu item is not a dictionary.")));
        }
        const QVariantMap description = entry.toMap();
        const QString identifier = description.value(QStringLiteral("Identifier")).toString();
        MenuItem* item = nullptr;
        // Separator is checked first, so an entry with both Separator true and Items becomes a
        // plain separator and its Items are never read.
        if (description.value(QStringLiteral("Separator")).toBool()) {
            item = menu->addSeparatorItem();
        } else if (description.contains(QStringLiteral("Items"))) {
            // The unique_ptr keeps the submenu owned while it is being filled, so a failure deeper
            // down frees it; release hands the pointer to addSubmenu only after the whole subtree
            // succeeded.
            auto submenu = std::make_unique<Menu>(description.value(QStringLiteral("Title")).toString());
            submenu->setObjectName(identifier);
            if (!fill(submenu.get(), description.value(QStringLiteral("Items")).toList(), depth + 1, error)) {
                return false;
            }
            item = menu->addSubmenu(submenu.release());
        } else {
            item = menu->addItem(description.value(QStringLiteral("Title")).toString(),
                                 description.value(QStringLiteral("Action")).toString());
        }
        // Tag and Identifier are set on every kind of entry, separators and submenu items
        // included; a missing Tag gives 0 and a missing Identifier gives an empty name.
        item->setTag(description.value(QStringLiteral("Tag")).toInt());
        item->setObjectName(identifier);
        // A key equivalent without a modifier mask goes with the command key (Ctrl here).
        if (description.contains(QStringLiteral("KeyEquivalent"))) {
            // The mask is set before the key. An explicit mask of 0 is kept, so only an absent
            // mask falls back to the default.
            item->setKeyEquivalentModifierMask(
                description.value(QStringLiteral("KeyEquivalentModifierMask"), KeyCodes::CommandKeyMask).toUInt());
            item->setKeyEquivalent(description.value(QStringLiteral("KeyEquivalent")).toString());
        }
    }
    return true;
}

} // namespace

// A dictionary with no Items key gets an empty list and yields a menu that has a title but no
// items.
std::unique_ptr<Menu> MenuLoader::menuFromPropertyList(const QVariant& description, Error* error) {
    if (description.typeId() != QMetaType::QVariantMap) {
        setError(error,
                 Error::withDescription(MenuErrorDomain, 1, QStringLiteral("A menu description is a dictionary.")));
        return nullptr;
    }
    const QVariantMap map = description.toMap();
    auto menu = std::make_unique<Menu>(map.value(QStringLiteral("Title")).toString());
    if (!fill(menu.get(), map.value(QStringLiteral("Items")).toList(), 0, error)) {
        return nullptr;
    }
    return menu;
}

std::unique_ptr<Menu> MenuLoader::menuFromFile(const QString& path, Error* error) {
    // The error pointer goes straight to PropertyList, so a read or parse failure reports that
    // error rather than one from this domain.
    const std::optional<QVariant> description = PropertyList::fromFile(path, error);
    if (!description) {
        return nullptr;
    }
    return menuFromPropertyList(*description, error);
}

} // namespace platform
