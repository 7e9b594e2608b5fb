/*
 * Keeps the main menu, delegate and main window in one static record of QPointers, so each reads
 * back as null once its object is destroyed. The key window comes straight from Qt's active
 * window, and sendAction forwards to ActionChain.
 */
#include "Application.h"

#include "ActionChain.h"
#include "Menu.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

struct Anchors {
    QPointer<Menu> mainMenu;
    QPointer<QObject> delegate;
    QPointer<QWidget> mainWindow;
};

Anchors& anchors() {
    static Anchors instance;
    return instance;
}

} // namespace

Menu* Application::mainMenu() { return anchors().mainMenu; }

void Application::setMainMenu(Menu* menu) { anchors().mainMenu = menu; }

QObject* Application::delegate() { return anchors().delegate; }

void Application::setDelegate(QObject* delegate) { anchors().delegate = delegate; }

QWidget* Application::keyWindow() { return QApplication::activeWindow(); }

QWidget* Application::mainWindow() { return anchors().mainWindow; }

// Any widget passed in records its top-level window; null clears the main window.
void Application::setMainWindow(QWidget* window) { anchors().mainWindow = window ? window->window() : nullptr; }

bool Application::sendAction(const QString& action, QObject* target, const QVariant& sender) {
    return ActionChain::sendAction(action, target, sender);
}

// Queries the keyboard's current state rather than the modifiers of the last event.
bool Application::isOptionKeyDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }

void Application::beep() { QApplication::beep(); }

} // namespace platform
