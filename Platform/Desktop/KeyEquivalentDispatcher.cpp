#include "KeyEquivalentDispatcher.h"

#include "Application.h"
#include "KeyCodes.h"
#include "KeyboardLayout.h"
#include "Menu.h"
#include "MenuItem.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

namespace platform {

namespace {

QPointer<KeyEquivalentDispatcher>& installed() {
    static QPointer<KeyEquivalentDispatcher> dispatcher;
    return dispatcher;
}

bool itemMatches(const MenuItem& item, const QKeyEvent& event, const KeyCodes::KeyPress& press) {
    const QKeySequence shortcut = item.shortcut();
    if (shortcut.isEmpty()) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (shortcut == QKeySequence(QKeyCombination(modifiers, Qt::Key(event.key())))) {
        return true;
    }
    // By position: Shift-1 arrives as "!" with Shift, and a letter of another layout as that
    // layout's letter, while the key equivalent names the key's unshifted ASCII character.
    if (!press.isValid()) {
        return false;
    }
    const QString character = KeyboardLayout::asciiCharacterForKeyCode(press.keyCode);
    return !character.isEmpty() && character.compare(item.keyEquivalent(), Qt::CaseInsensitive) == 0
           && (press.modifierFlags & KeyCodes::KeyEquivalentModifierMask)
                  == (item.keyEquivalentModifierMask() & KeyCodes::KeyEquivalentModifierMask);
}

} // namespace

KeyEquivalentDispatcher::KeyEquivalentDispatcher(Fallback fallback) : m_fallback(std::move(fallback)) {}

void KeyEquivalentDispatcher::install(Fallback fallback) {
    uninstall();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    auto* dispatcher = new KeyEquivalentDispatcher(std::move(fallback));
    dispatcher->setParent(app);
    app->installEventFilter(dispatcher);
    installed() = dispatcher;
}

void KeyEquivalentDispatcher::uninstall() {
    if (KeyEquivalentDispatcher* dispatcher = installed()) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(dispatcher);
        }
        // Taken back from the application, which parents it.
        const std::unique_ptr<KeyEquivalentDispatcher> owned(dispatcher);
    }
    installed() = nullptr;
}

bool KeyEquivalentDispatcher::isInstalled() { return !installed().isNull(); }

int KeyEquivalentDispatcher::validateItemsMatching(Menu* menu, const QKeyEvent& event) {
    if (!menu) {
        return 0;
    }
    const KeyCodes::KeyPress press = KeyCodes::fromEvent(event);
    if (press.isModifierOnly) {
        return 0;
    }
    int matched = 0;
    for (MenuItem* item : menu->allItems()) {
        if (itemMatches(*item, event, press)) {
            item->validate();
            ++matched;
        }
    }
    return matched;
}

bool KeyEquivalentDispatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        validateItemsMatching(Application::mainMenu(), *static_cast<QKeyEvent*>(event));
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || m_inFlight.contains(event)) {
        return false;
    }
    // Deliver the press ourselves (to the widget and, while unaccepted, its ancestors, as Qt
    // does) so that we learn whether anybody took it. notify() keeps the event's spontaneous
    // flag, so Qt does not try its shortcuts a second time.
    auto* key = static_cast<QKeyEvent*>(event);
    QPointer<KeyEquivalentDispatcher> self(this);
    m_inFlight.insert(event);
    QCoreApplication::instance()->notify(watched, event);
    if (!self) {
        return true; // uninstalled while the key was handled
    }
    m_inFlight.remove(event);
    if (!key->isAccepted() && m_fallback && !KeyCodes::fromEvent(*key).isModifierOnly) {
        m_fallback(*key);
    }
    // Delivered either way: report it accepted so that Qt does not hand it to the ancestors
    // again.
    key->accept();
    return true;
}

} // namespace platform
