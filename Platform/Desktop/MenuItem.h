#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace platform {

class Menu;

// A menu command: a QAction that sends a named action along the action chain when it is
// triggered (by a click or by its key equivalent), with itself as sender. It carries what
// menu validation and the shortcut table look items up by: an integer tag, a title, a
// represented object, and a key equivalent in the stored form (a character and a modifier
// mask of KeyCodes bits), from which its Qt shortcut is made.
//
// Its shortcut works application-wide; before Qt decides on a shortcut the item is validated
// (see KeyEquivalentDispatcher), as it is before its menu opens.
class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(const QString& title = {}, const QString& action = {}, QObject* parent = nullptr);
    ~MenuItem() override;

    static MenuItem* separatorItem(QObject* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title) { setText(title); }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The action's name as the tables spell it ("captureFrame:"); empty for none.
    const QString& actionName() const { return m_action; }
    void setActionName(const QString& action) { m_action = action; }

    // The explicit receiver; null sends the action along the chain.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }

    const QVariant& representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant& object) { m_representedObject = object; }

    // On (checked), off, or mixed; mixed shows as unchecked with a tri-state marker in the
    // tool tip only, as Qt menus have no mixed state.
    enum class State { Off = 0, On = 1, Mixed = -1 };
    State state() const { return m_state; }
    void setState(State state);

    // The key equivalent: a character (a letter as the layout types it, or one of the fixed
    // characters of the function keys) and the modifier bits that go with it. An empty
    // character removes the shortcut.
    const QString& keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString& keyEquivalent);
    quint32 keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(quint32 mask);

    // Whether menu validation sets the enabled state (the default) or leaves it alone.
    bool autoenables() const { return m_autoenables; }
    void setAutoenables(bool autoenables) { m_autoenables = autoenables; }

    // The submenu this item opens, if any.
    Menu* submenu() const;
    void setSubmenu(Menu* submenu);

    // Validates the item now (see ActionChain::validateMenuItem) and stores the answer as its
    // enabled state unless it does not autoenable; returns the enabled state.
    bool validate();

    // Sends the action as a click would; false when nothing received it.
    bool performAction();

protected:
    bool event(QEvent* event) override;

private:
    void updateShortcut();

    int m_tag = 0;
    QString m_action;
    QPointer<QObject> m_target;
    QVariant m_representedObject;
    State m_state = State::Off;
    QString m_keyEquivalent;
    quint32 m_keyEquivalentModifierMask = 0;
    bool m_autoenables = true;
    bool m_performing = false;
};

} // namespace platform
