#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace platform {

class Menu;

// Application-wide anchors of the desktop layer: the main menu, the application delegate and
// the main window. Main thread only. Nothing here is owned: the application keeps its main
// menu and delegate alive for as long as it runs, and they are forgotten when destroyed.
class Application {
public:
    // The application's main menu: a menu whose items carry the menus of the menu bar.
    static Menu* mainMenu();
    static void setMainMenu(Menu* menu);

    static QObject* delegate();
    static void setDelegate(QObject* delegate);

    // The window that receives key events (Qt's active window) and the main window: the
    // document window the user works in, which stays main while a panel is key.
    static QWidget* keyWindow();
    static QWidget* mainWindow();
    static void setMainWindow(QWidget* window);

    // Sends an action along the chain (see ActionChain); true when something received it.
    static bool sendAction(const QString& action, QObject* target, const QVariant& sender);

    // True while the Option key (Alt on Linux) is held.
    static bool isOptionKeyDown();

    // The system beep.
    static void beep();
};

} // namespace platform
