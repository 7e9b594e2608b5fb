#pragma once

#include <QString>

#include <memory>

namespace platform {

// The characters the keyboard layout gives its keys, through libxkbcommon. Keys are named by
// the positional virtual key codes of KeyCodes. Under X the layout (and the group in use) is
// read from the X server; elsewhere it is built from layout names (XKB_DEFAULT_LAYOUT and
// friends, else "us").
class KeyboardLayout {
public:
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The layout in use by this process. Built on first use; reload() reads it again (after
    // the user switched layouts).
    static KeyboardLayout& current();
    static void reload();

    // A layout built from names, as the X keyboard configuration spells them ("de",
    // "ru", "us" with variant "intl"). Null when xkbcommon cannot compile it.
    static std::unique_ptr<KeyboardLayout> fromNames(const QString& layout, const QString& variant = {});

    // The character(s) the key gives without modifiers, in the group in use; empty when the
    // key gives none (modifier keys, function keys) or is unknown.
    QString characterForKeyCode(int keyCode) const;

    // Whether the layout types ASCII letters (Latin layouts do; Cyrillic, Greek... do not).
    bool isAsciiCapable() const;

    // The layout's name as xkbcommon reports it ("English (US)").
    QString name() const;

    // The characters to use for key equivalents: this layout's when it is ASCII-capable,
    // otherwise the US layout's, so that letter shortcuts keep their letters.
    static QString asciiCharacterForKeyCode(int keyCode);

private:
    struct Impl;
    explicit KeyboardLayout(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace platform
