/*
 * Turns QMenu into a menu of MenuItem actions. items() keeps only the actions that are MenuItems,
 * and tag and title lookups search those in order. allItems() also descends into submenus. Each
 * item is validated when the menu is about to show, and attachTo() hands the submenus to a menu
 * bar.
 */
#include "Menu.h"

#include "MenuItem.h"

#include <QMenuBar>

namespace platform {

Menu::Menu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    // Validation runs on each opening, so enabled states reflect the action chain at that moment.
    connect(this, &QMenu::aboutToShow, this, &Menu::validateItems);
}

Menu::~Menu() = default;

MenuItem* Menu::addItem(const QString& title, const QString& action, int tag) {
    auto* item = new MenuItem(title, action, this);
    item->setTag(tag);
    addAction(item);
    return item;
}

void Menu::addItem(MenuItem* item) {
    // An item that already has an owner keeps it; only an orphan is owned by this menu.
    if (!item->parent()) {
        item->setParent(this);
    }
    addAction(item);
}

MenuItem* Menu::addSeparatorItem() {
    MenuItem* item = MenuItem::separatorItem(this);
    addAction(item);
    return item;
}

MenuItem* Menu::addSubmenu(Menu* submenu) {
    auto* item = new MenuItem(submenu->title(), {}, this);
    // QWidget::setParent(parent) resets window flags, so the submenu's own flags are passed back
    // to keep it a popup.
    submenu->setParent(this, submenu->windowFlags());
    item->setSubmenu(submenu);
    addAction(item);
    return item;
}

void Menu::removeItem(MenuItem* item) { removeAction(item); }

QList<MenuItem*> Menu::items() const {
    QList<MenuItem*> result;
    for (QAction* action : actions()) {
        // Actions added through QMenu's own API that are not MenuItems are left out.
        if (auto* item = qobject_cast<MenuItem*>(action)) {
            result.append(item);
        }
    }
    return result;
}

MenuItem* Menu::itemWithTag(int tag) const {
    for (MenuItem* item : items()) {
        if (item->tag() == tag) {
            return item;
        }
    }
    return nullptr;
}

MenuItem* Menu::itemWithTitle(const QString& title) const {
    for (MenuItem* item : items()) {
        if (item->title() == title) {
            return item;
        }
    }
    return nullptr;
}

QList<MenuItem*> Menu::allItems() const {
    QList<MenuItem*> result;
    for (MenuItem* item : items()) {
        result.append(item);
        // Depth first: each submenu item is followed directly by all of its submenu's items.
        if (Menu* sub = item->submenu()) {
            result.append(sub->allItems());
        }
    }
    return result;
}

void Menu::validateItems() {
    for (MenuItem* item : items()) {
        item->validate();
    }
}

void Menu::attachTo(QMenuBar* menuBar) const {
    for (MenuItem* item : items()) {
        // Only submenu items go into the bar; plain top-level items do not appear there.
        if (item->submenu()) {
            menuBar->addMenu(item->submenu());
        }
    }
}

} // namespace platform
