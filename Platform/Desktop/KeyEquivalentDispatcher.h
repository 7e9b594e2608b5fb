#pragma once

#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;

namespace platform {

class Menu;

// The application's key handling around Qt's own, installed once on the application object:
//
// - Before Qt decides whether a key press is a shortcut (the ShortcutOverride step), the
//   main menu's items whose key equivalent matches the key are validated, so that an item
//   whose action has no receiver now, or whose receiver refuses it, does not fire.
// - A key press that no widget accepted (after Qt's shortcuts and the focus widget and its
//   ancestors) is offered to the fallback; when the fallback takes it, it is accepted.
//   Presses of modifier keys alone never reach the fallback.
class KeyEquivalentDispatcher : public QObject {
    Q_OBJECT
public:
    using Fallback = std::function<bool(const QKeyEvent&)>;

    // Installs the dispatcher on the application object (replacing an earlier one) with the
    // fallback; the dispatcher lives until uninstall() or the application's end.
    static void install(Fallback fallback);
    static void uninstall();
    static bool isInstalled();

    // Validates the items of `menu` (and its submenus) whose key equivalent the key event
    // matches; returns how many matched.
    static int validateItemsMatching(Menu* menu, const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyEquivalentDispatcher(Fallback fallback);
    Fallback m_fallback;
    QSet<const QEvent*> m_inFlight;
};

} // namespace platform
