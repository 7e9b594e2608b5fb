#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// One key combination: a virtual key code (-1: no key) and modifier flags, in the form the
// shortcut table stores them ("Hotkey": {"KeyCode", "ModifierFlags"}).
class DXHotkey {
public:
    inline static const QString KeyCodeKey = QStringLiteral("KeyCode");
    inline static const QString ModifierFlagsKey = QStringLiteral("ModifierFlags");
    // The older spelling of the flags, read when "ModifierFlags" is absent.
    inline static const QString ModifierCodeKey = QStringLiteral("ModifierCode");

    DXHotkey() = default; // the empty hot key
    DXHotkey(int keyCode, quint32 modifierFlags) : m_keyCode(keyCode), m_modifierFlags(modifierFlags) {}

    static DXHotkey hotkeyWithKeyCode(int keyCode, quint32 modifierFlags) { return {keyCode, modifierFlags}; }
    // None without "KeyCode" or without both flag keys.
    static std::optional<DXHotkey> hotkeyWithDictionary(const QVariantMap& dictionary);
    // The event's key code and flags; none without an event.
    static std::optional<DXHotkey> hotkeyWithEvent(const QKeyEvent* event);
    static DXHotkey emptyHotkey() { return {}; }

    int keyCode() const { return m_keyCode; }
    void setKeyCode(int keyCode) { m_keyCode = keyCode; }
    // The device-independent bits only.
    quint32 modifierFlags() const;
    void setModifierFlags(quint32 flags) { m_modifierFlags = flags; }
    bool isEmpty() const { return m_keyCode < 0; }

    // "KeyCode" and "ModifierFlags" (the flags as set, unmasked).
    QVariantMap dictionaryRepresentation() const;

    // Modifier text then key text ("Ctrl+Shift+A"); null for no key.
    QString stringValue() const;
    // "<text> - ModifierFlags:<flags> KeyCode:<code>"; null for no key.
    QString debugDescription() const;

    // Orders by display text, case-insensitively, numbers by value. Hot keys without text
    // (no key, or a key without a name) are equal to each other and come after all others,
    // so that sorting a column of hot keys is well defined. -1, 0 or 1.
    int compare(const DXHotkey& other) const;
    bool operator<(const DXHotkey& other) const { return compare(other) < 0; }
    // Same key code and same device-independent flags.
    bool isEqualTo(const DXHotkey& other) const;

    // Key-binding notation of the flags: "@" Command, "^" Control, "~" Option, "$" Shift.
    static QString modifierStringForModifierFlags(quint32 flags);
    static QString keyBindingModifierStringForModifierFlags(quint32 flags);
    // The character the key types without modifiers in the current layout, or in the US
    // layout when the current one is not ASCII-capable; null for no key or none.
    static QString characterStringForKeyCode(int keyCode);
    // The menu key-equivalent character: fixed ones for Return, Tab, Delete, Escape, Enter,
    // F1-F19, Help, Home, End, Page Up/Down, Forward Delete and the arrows, else the layout's
    // character, else empty (never null).
    static QString keyBindingCharacterStringForKeyCode(int keyCode);
    static QString keyBindingStringForKeyCode(int keyCode, quint32 flags);

private:
    int m_keyCode = -1;
    quint32 m_modifierFlags = 0;
};

// Hot keys in their dictionary form compared as hot keys (a table column of "Hotkey"
// dictionaries sorts by display text). A dictionary that is no hot key counts as one
// without text.
namespace DXHotkeyComparison {
int compare(const QVariantMap& a, const QVariantMap& b);
}
