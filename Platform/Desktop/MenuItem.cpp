#include "MenuItem.h"

#include "ActionChain.h"
#include "KeyCodes.h"
#include "Menu.h"

#include <QEvent>

namespace platform {

MenuItem::MenuItem(const QString& title, const QString& action, QObject* parent)
    : QAction(title, parent), m_action(action) {
    // Key equivalents act wherever the application has a window, as a menu bar's do.
    setShortcutContext(Qt::ApplicationShortcut);
    connect(this, &QAction::triggered, this, [this] { performAction(); });
}

MenuItem::~MenuItem() = default;

MenuItem* MenuItem::separatorItem(QObject* parent) {
    auto* item = new MenuItem({}, {}, parent);
    item->setSeparator(true);
    item->setAutoenables(false);
    return item;
}

void MenuItem::setState(State state) {
    m_state = state;
    if (state != State::Off) {
        setCheckable(true);
    }
    setChecked(state == State::On);
}

void MenuItem::setKeyEquivalent(const QString& keyEquivalent) {
    m_keyEquivalent = keyEquivalent;
    updateShortcut();
}

void MenuItem::setKeyEquivalentModifierMask(quint32 mask) {
    m_keyEquivalentModifierMask = mask;
    updateShortcut();
}

void MenuItem::updateShortcut() {
    setShortcut(KeyCodes::keySequenceForKeyEquivalent(m_keyEquivalent, m_keyEquivalentModifierMask));
}

Menu* MenuItem::submenu() const { return qobject_cast<Menu*>(menu()); }

void MenuItem::setSubmenu(Menu* submenu) { setMenu(submenu); }

bool MenuItem::validate() {
    if (isSeparator() || submenu()) {
        return isEnabled();
    }
    if (!m_autoenables) {
        return isEnabled();
    }
    const bool enabled = ActionChain::validateMenuItem(this);
    setEnabled(enabled);
    return enabled;
}

bool MenuItem::performAction() {
    if (m_action.isEmpty() || m_performing) {
        return false;
    }
    // A guard, because an action may open a modal loop in which the item fires again.
    m_performing = true;
    const bool sent = ActionChain::sendAction(m_action, m_target, QVariant::fromValue<QObject*>(this));
    m_performing = false;
    return sent;
}

bool MenuItem::event(QEvent* event) {
    // Validated once more when the shortcut fires: the state may have changed since the key
    // was looked at (a modal loop, a timer), and a stale enabled state must not send.
    if (event->type() == QEvent::Shortcut && m_autoenables && !ActionChain::validateMenuItem(this)) {
        setEnabled(false);
        return true;
    }
    return QAction::event(event);
}

} // namespace platform
