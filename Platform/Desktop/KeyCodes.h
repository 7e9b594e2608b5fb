#pragma once

#include <QKeySequence>
#include <QString>
#include <QtGlobal>

class QKeyEvent;

namespace platform {

// Key codes and modifier flags in the form the shortcut table stores them: positional virtual
// key codes (the code names a place on the keyboard, not a character) and modifier bits.
// Qt key events are converted once, here, so that the rest of the system only sees this form.
namespace KeyCodes {

// Modifier bits. On Linux the Ctrl key plays the Command key's role (it is the primary
// shortcut key), and the Super/Meta key plays Control's.
inline constexpr quint32 AlphaShiftKeyMask = 0x10000; // Caps Lock
inline constexpr quint32 ShiftKeyMask = 0x20000;
inline constexpr quint32 ControlKeyMask = 0x40000;   // Super/Meta on Linux
inline constexpr quint32 AlternateKeyMask = 0x80000; // Option: Alt on Linux
inline constexpr quint32 CommandKeyMask = 0x100000;  // Ctrl on Linux
inline constexpr quint32 NumericPadKeyMask = 0x200000;
inline constexpr quint32 HelpKeyMask = 0x400000;
inline constexpr quint32 FunctionKeyMask = 0x800000;
// The device-independent bits: everything a key combination is compared on.
inline constexpr quint32 DeviceIndependentModifierFlagsMask = 0xFFFF0000;
// The bits a menu key equivalent carries.
inline constexpr quint32 KeyEquivalentModifierMask = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;

// Virtual key codes that code elsewhere names.
enum : int {
    NoKey = -1,
    KeyA = 0,
    KeyReturn = 36,
    KeyTab = 48,
    KeySpace = 49,
    KeyDelete = 51,
    KeyEscape = 53,
    KeyCommand = 55,
    KeyShift = 56,
    KeyCapsLock = 57,
    KeyOption = 58,
    KeyControl = 59,
    KeyRightCommand = 54,
    KeyRightShift = 60,
    KeyRightOption = 61,
    KeyRightControl = 62,
    KeyFunction = 63,
    KeypadDecimal = 65,
    KeypadMultiply = 67,
    KeypadPlus = 69,
    KeypadClear = 71,
    KeypadDivide = 75,
    KeypadEnter = 76,
    KeypadMinus = 78,
    KeypadEquals = 81,
    Keypad0 = 82,
    Keypad1 = 83,
    Keypad2 = 84,
    Keypad3 = 85,
    Keypad4 = 86,
    Keypad5 = 87,
    Keypad6 = 88,
    Keypad7 = 89,
    Keypad8 = 91,
    Keypad9 = 92,
    KeyF5 = 96,
    KeyF1 = 122,
    KeyHelp = 114,
    KeyHome = 115,
    KeyPageUp = 116,
    KeyForwardDelete = 117,
    KeyEnd = 119,
    KeyPageDown = 121,
    KeyLeftArrow = 123,
    KeyRightArrow = 124,
    KeyDownArrow = 125,
    KeyUpArrow = 126,
};

// One key event in the stored form.
struct KeyPress {
    int keyCode = NoKey; // NoKey when the key has no code of ours
    quint32 modifierFlags = 0;
    QString characters;          // the text the event typed, as Qt gives it
    bool isModifierOnly = false; // Shift, Ctrl, Alt, Super or Caps Lock pressed alone

    bool isValid() const { return keyCode >= 0; }
};

// Converts a key event. With a native scan code (the X11 path: X keycode = evdev code + 8)
// the code comes from the key's position, whatever the layout and NumLock say; without one
// (offscreen, synthetic events) it is derived from Qt's key and keypad flag assuming a US
// layout. Modifier flags come from Qt's modifiers; Caps Lock from the native X state when
// present; keypad and function bits from the key itself, as the stored table expects them
// (arrows carry both).
KeyPress fromEvent(const QKeyEvent& event);

// The evdev code of the key at a virtual key code, or -1; and the other way round.
int evdevCodeForKeyCode(int keyCode);
int keyCodeForEvdevCode(int evdevCode);

// The virtual key code for a Qt key, assuming a US layout; `keypad` selects the keypad keys
// (digits, operators, and with NumLock off the navigation keys of the keypad). -1 when none.
int keyCodeForQtKey(int qtKey, bool keypad);

// The Qt key of the key at a virtual key code, for keys whose meaning does not depend on the
// layout (Return, arrows, function keys, keypad keys...); Qt::Key_unknown otherwise.
int qtKeyForKeyCode(int keyCode);

// Whether the key is on the numeric keypad; whether the platform gives it the function bit.
bool isKeypadKey(int keyCode);
bool isFunctionKey(int keyCode);
// Whether the key is a modifier key (Shift, Command, Option, Control, Caps Lock, Fn).
bool isModifierKey(int keyCode);

// Modifier flags <-> Qt modifiers (Command = Ctrl, Control = Meta, Option = Alt).
quint32 modifierFlagsForQtModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersForModifierFlags(quint32 flags);

// The Qt key for a menu key-equivalent character: the fixed characters of Return, Tab,
// Delete, Escape, Enter, the function keys, Help, Home, End, Page Up/Down, Forward Delete
// and the arrows, else the character's own key (letters upper-cased). Qt::Key_unknown for
// an empty text.
int qtKeyForKeyEquivalent(const QString& keyEquivalent);

// A key equivalent and its modifier mask as a Qt shortcut; empty when there is no key.
QKeySequence keySequenceForKeyEquivalent(const QString& keyEquivalent, quint32 modifierMask);

} // namespace KeyCodes
} // namespace platform
