#pragma once

#include <QList>
#include <QMenu>
#include <QString>

class QMenuBar;

namespace platform {

class MenuItem;

// A menu of MenuItems. Before it opens it validates its items (their enabled state then
// follows the current action chain), as it does on validateItems().
class Menu : public QMenu {
    Q_OBJECT
public:
    explicit Menu(const QString& title = {}, QWidget* parent = nullptr);
    ~Menu() override;

    MenuItem* addItem(const QString& title, const QString& action, int tag = 0);
    void addItem(MenuItem* item);
    MenuItem* addSeparatorItem();
    // Adds an item that opens `submenu` (taking ownership of it).
    MenuItem* addSubmenu(Menu* submenu);
    void removeItem(MenuItem* item);

    // The menu's own items, in order (separators and submenu items included).
    QList<MenuItem*> items() const;

    // This menu's own first item with the tag or exact title; null when none.
    MenuItem* itemWithTag(int tag) const;
    MenuItem* itemWithTitle(const QString& title) const;

    // All items of this menu and its submenus, depth first.
    QList<MenuItem*> allItems() const;

    // Validates every item (not those of submenus: they validate when they open).
    void validateItems();

    // Puts this menu's submenus into a window's menu bar (the main menu on Linux is shown in
    // each window that has a menu bar). The bar shows the same QMenus, so validation, titles
    // and key equivalents stay in one place.
    void attachTo(QMenuBar* menuBar) const;
};

} // namespace platform
