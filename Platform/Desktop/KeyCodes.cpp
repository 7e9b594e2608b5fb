/*
 * Translates keyboard input between Qt keys, X11/evdev scan codes, a set of position-based virtual
 * key codes and modifier flags, and turns key-equivalent strings into QKeySequences. Each table of
 * pairs is turned into a QHash by makeMap the first time its accessor is called, and the public
 * functions only look values up in those maps. fromEvent is the main path: it takes the virtual
 * code from the scan code when there is one and from the Qt key otherwise, then builds the
 * modifier flags, copies the event text and decides whether the press is a modifier alone. The
 * modifier conversions map Qt's Control to the Command flag and Qt's Meta to the Control flag,
 * both ways.
 */
#include "KeyCodes.h"

#include <QHash>
#include <QKeyEvent>

#include <array>
#include <utility>

namespace platform::KeyCodes {

namespace {

// X keeps its Caps Lock state in the core modifier state's lock bit.
constexpr quint32 X11LockMask = 0x2;
// X keycodes are evdev codes shifted by 8.
constexpr quint32 X11KeycodeOffset = 8;

// evdev code -> virtual key code, by position on the keyboard. Where two evdev keys share a
// virtual code (Insert and Help; F13-F15 and Print/Scroll Lock/Pause) the first listed is the
// one a virtual code maps back to.
constexpr std::pair<int, int> EvdevTable[] = {
    {1, 53}, // Escape
    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},   {7, 22},   {8, 26},   {9, 28},   {10, 25},
    {11, 29}, // 1..0
    {12, 27}, // minus
    {13, 24}, // equal
    {14, 51}, // Backspace (the platform's Delete)
    {15, 48}, // Tab
    {16, 12},   {17, 13},   {18, 14},   {19, 15},   {20, 17},  {21, 16},  {22, 32},  {23, 34},  {24, 31},
    {25, 35},             // q..p
    {26, 33},   {27, 30}, // [ ]
    {28, 36},             // Return
    {29, 55},             // left Ctrl = Command
    {30, 0},    {31, 1},    {32, 2},    {33, 3},    {34, 5},   {35, 4},   {36, 38},  {37, 40},  {38, 37}, // a..l
    {39, 41},   {40, 39},   {41, 50},                                                                     // ; ' `
    {42, 56},                                                                                             // left Shift
    {43, 42},                                                                                             // backslash
    {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},  {49, 45},  {50, 46},                       // z..m
    {51, 43},   {52, 47},   {53, 44},                                                                     // , . /
    {54, 60},                                                                                             // right Shift
    {55, 67},                                                                                             // keypad *
    {56, 58}, // left Alt = Option
    {57, 49}, // Space
    {58, 57}, // Caps Lock
    {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},  {64, 97},  {65, 98},  {66, 100}, {67, 101},
    {68, 109},                         // F1..F10
    {69, 71},                          // Num Lock sits where the keypad's Clear key is
    {71, 89},   {72, 91},   {73, 92},  // keypad 7 8 9
    {74, 78},                          // keypad -
    {75, 86},   {76, 87},   {77, 88},  // keypad 4 5 6
    {78, 69},                          // keypad +
    {79, 83},   {80, 84},   {81, 85},  // keypad 1 2 3
    {82, 82},                          // keypad 0
    {83, 65},                          // keypad decimal
    {86, 10},                          // the extra key of ISO keyboards
    {87, 103},  {88, 111},             // F11 F12
    {89, 94},                          // JIS underscore (ro)
    {96, 76},                          // keypad Enter
    {97, 54},                          // right Ctrl = right Command
    {98, 75},                          // keypad /
    {100, 61},                         // right Alt = right Option
    {102, 115},                        // Home
    {103, 126},                        // Up
    {104, 116},                        // Page Up
    {105, 123},                        // Left
    {106, 124},                        // Right
    {107, 119},                        // End
    {108, 125},                        // Down
    {109, 121},                        // Page Down
    {110, 114},                        // Insert sits where the Help key is
    {111, 117},                        // Delete = Forward Delete
    {113, 74},  {114, 73},  {115, 72}, // mute, volume down, volume up
    {117, 81},                         // keypad =
    {121, 95},                         // keypad , (JIS)
    {122, 104}, {123, 102},            // Hangul/Kana, Hanja/Eisu
    {124, 93},                         // JIS yen
    {125, 59},                         // left Super = Control
    {126, 62},                         // right Super = right Control
    {127, 110},                        // Menu (compose)
    {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64}, {188, 79}, {189, 80}, {190, 90}, // F13..F20
    {138, 114},                                                                                 // Help
    {99, 105},                                                                                  // Print = F13
    {70, 107},                                                                                  // Scroll Lock = F14
    {119, 113},                                                                                 // Pause = F15
};

// Qt key -> virtual key code on a US layout (the fallback without a scan code).
constexpr std::pair<int, int> QtKeyTable[] = {
    {Qt::Key_A, 0},
    {Qt::Key_S, 1},
    {Qt::Key_D, 2},
    {Qt::Key_F, 3},
    {Qt::Key_H, 4},
    {Qt::Key_G, 5},
    {Qt::Key_Z, 6},
    {Qt::Key_X, 7},
    {Qt::Key_C, 8},
    {Qt::Key_V, 9},
    {Qt::Key_B, 11},
    {Qt::Key_Q, 12},
    {Qt::Key_W, 13},
    {Qt::Key_E, 14},
    {Qt::Key_R, 15},
    {Qt::Key_Y, 16},
    {Qt::Key_T, 17},
    {Qt::Key_O, 31},
    {Qt::Key_U, 32},
    {Qt::Key_I, 34},
    {Qt::Key_P, 35},
    {Qt::Key_L, 37},
    {Qt::Key_J, 38},
    {Qt::Key_K, 40},
    {Qt::Key_N, 45},
    {Qt::Key_M, 46},
    {Qt::Key_1, 18},
    {Qt::Key_Exclam, 18},
    {Qt::Key_2, 19},
    {Qt::Key_At, 19},
    {Qt::Key_3, 20},
    {Qt::Key_NumberSign, 20},
    {Qt::Key_4, 21},
    {Qt::Key_Dollar, 21},
    {Qt::Key_5, 23},
    {Qt::Key_Percent, 23},
    {Qt::Key_6, 22},
    {Qt::Key_AsciiCircum, 22},
    {Qt::Key_7, 26},
    {Qt::Key_Ampersand, 26},
    {Qt::Key_8, 28},
    {Qt::Key_Asterisk, 28},
    {Qt::Key_9, 25},
    {Qt::Key_ParenLeft, 25},
    {Qt::Key_0, 29},
    {Qt::Key_ParenRight, 29},
    {Qt::Key_Minus, 27},
    {Qt::Key_Underscore, 27},
    {Qt::Key_Equal, 24},
    {Qt::Key_Plus, 24},
    {Qt::Key_BracketLeft, 33},
    {Qt::Key_BraceLeft, 33},
    {Qt::Key_BracketRight, 30},
    {Qt::Key_BraceRight, 30},
    {Qt::Key_Backslash, 42},
    {Qt::Key_Bar, 42},
    {Qt::Key_Semicolon, 41},
    {Qt::Key_Colon, 41},
    {Qt::Key_Apostrophe, 39},
    {Qt::Key_QuoteDbl, 39},
    {Qt::Key_QuoteLeft, 50},
    {Qt::Key_AsciiTilde, 50},
    {Qt::Key_Comma, 43},
    {Qt::Key_Less, 43},
    {Qt::Key_Period, 47},
    {Qt::Key_Greater, 47},
    {Qt::Key_Slash, 44},
    {Qt::Key_Question, 44},
    {Qt::Key_Space, 49},
    {Qt::Key_Return, 36},
    {Qt::Key_Enter, 76},
    {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},
    {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},
    {Qt::Key_Delete, 117},
    {Qt::Key_Insert, 114},
    {Qt::Key_Help, 114},
    {Qt::Key_Home, 115},
    {Qt::Key_End, 119},
    {Qt::Key_PageUp, 116},
    {Qt::Key_PageDown, 121},
    {Qt::Key_Left, 123},
    {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},
    {Qt::Key_F1, 122},
    {Qt::Key_F2, 120},
    {Qt::Key_F3, 99},
    {Qt::Key_F4, 118},
    {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},
    {Qt::Key_F7, 98},
    {Qt::Key_F8, 100},
    {Qt::Key_F9, 101},
    {Qt::Key_F10, 109},
    {Qt::Key_F11, 103},
    {Qt::Key_F12, 111},
    {Qt::Key_F13, 105},
    {Qt::Key_F14, 107},
    {Qt::Key_F15, 113},
    {Qt::Key_F16, 106},
    {Qt::Key_F17, 64},
    {Qt::Key_F18, 79},
    {Qt::Key_F19, 80},
    {Qt::Key_F20, 90},
    {Qt::Key_NumLock, 71},
    {Qt::Key_Clear, 71},
    {Qt::Key_Print, 105},
    {Qt::Key_ScrollLock, 107},
    {Qt::Key_Pause, 113},
    {Qt::Key_Menu, 110},
    {Qt::Key_Shift, 56},
    {Qt::Key_Control, 55},
    {Qt::Key_Meta, 59},
    {Qt::Key_Super_L, 59},
    {Qt::Key_Super_R, 62},
    {Qt::Key_Alt, 58},
    {Qt::Key_AltGr, 61},
    {Qt::Key_CapsLock, 57},
    {Qt::Key_VolumeMute, 74},
    {Qt::Key_VolumeDown, 73},
    {Qt::Key_VolumeUp, 72},
};

// Keys of the keypad as Qt reports them (keypad flag set): with NumLock on the digits and
// operators, with NumLock off the navigation keys printed under the digits.
constexpr std::pair<int, int> QtKeypadTable[] = {
    {Qt::Key_0, 82},      {Qt::Key_1, 83},     {Qt::Key_2, 84},        {Qt::Key_3, 85},      {Qt::Key_4, 86},
    {Qt::Key_5, 87},      {Qt::Key_6, 88},     {Qt::Key_7, 89},        {Qt::Key_8, 91},      {Qt::Key_9, 92},
    {Qt::Key_Period, 65}, {Qt::Key_Comma, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69},   {Qt::Key_Minus, 78},
    {Qt::Key_Slash, 75},  {Qt::Key_Equal, 81}, {Qt::Key_Enter, 76},    {Qt::Key_Return, 76}, {Qt::Key_Insert, 82},
    {Qt::Key_End, 83},    {Qt::Key_Down, 84},  {Qt::Key_PageDown, 85}, {Qt::Key_Left, 86},   {Qt::Key_Clear, 87},
    {Qt::Key_Right, 88},  {Qt::Key_Home, 89},  {Qt::Key_Up, 91},       {Qt::Key_PageUp, 92}, {Qt::Key_Delete, 65},
};

// Virtual key code -> Qt key for keys whose meaning does not depend on the layout.
constexpr std::pair<int, int> LayoutIndependentTable[] = {
    {36, Qt::Key_Return},     {48, Qt::Key_Tab},      {49, Qt::Key_Space},   {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},     {76, Qt::Key_Enter},    {117, Qt::Key_Delete}, {114, Qt::Key_Insert},
    {115, Qt::Key_Home},      {119, Qt::Key_End},     {116, Qt::Key_PageUp}, {121, Qt::Key_PageDown},
    {123, Qt::Key_Left},      {124, Qt::Key_Right},   {125, Qt::Key_Down},   {126, Qt::Key_Up},
    {122, Qt::Key_F1},        {120, Qt::Key_F2},      {99, Qt::Key_F3},      {118, Qt::Key_F4},
    {96, Qt::Key_F5},         {97, Qt::Key_F6},       {98, Qt::Key_F7},      {100, Qt::Key_F8},
    {101, Qt::Key_F9},        {109, Qt::Key_F10},     {103, Qt::Key_F11},    {111, Qt::Key_F12},
    {105, Qt::Key_F13},       {107, Qt::Key_F14},     {113, Qt::Key_F15},    {106, Qt::Key_F16},
    {64, Qt::Key_F17},        {79, Qt::Key_F18},      {80, Qt::Key_F19},     {90, Qt::Key_F20},
    {82, Qt::Key_0},          {83, Qt::Key_1},        {84, Qt::Key_2},       {85, Qt::Key_3},
    {86, Qt::Key_4},          {87, Qt::Key_5},        {88, Qt::Key_6},       {89, Qt::Key_7},
    {91, Qt::Key_8},          {92, Qt::Key_9},        {65, Qt::Key_Period},  {67, Qt::Key_Asterisk},
    {69, Qt::Key_Plus},       {78, Qt::Key_Minus},    {75, Qt::Key_Slash},   {81, Qt::Key_Equal},
    {71, Qt::Key_Clear},      {56, Qt::Key_Shift},    {60, Qt::Key_Shift},   {55, Qt::Key_Control},
    {54, Qt::Key_Control},    {58, Qt::Key_Alt},      {61, Qt::Key_Alt},     {59, Qt::Key_Meta},
    {62, Qt::Key_Meta},       {57, Qt::Key_CapsLock}, {110, Qt::Key_Menu},   {74, Qt::Key_VolumeMute},
    {73, Qt::Key_VolumeDown}, {72, Qt::Key_VolumeUp},
};

// Key-equivalent characters of the keys that have no printable character.
constexpr std::pair<char16_t, int> KeyEquivalentTable[] = {
    {0x000D, Qt::Key_Return}, {0x0009, Qt::Key_Tab},    {0x0008, Qt::Key_Backspace}, {0x001B, Qt::Key_Escape},
    {0x0003, Qt::Key_Enter},  {0x007F, Qt::Key_Delete}, {0xF746, Qt::Key_Insert},    {0xF729, Qt::Key_Home},
    {0xF72B, Qt::Key_End},    {0xF72C, Qt::Key_PageUp}, {0xF72D, Qt::Key_PageDown},  {0xF702, Qt::Key_Left},
    {0xF703, Qt::Key_Right},  {0xF701, Qt::Key_Down},   {0xF700, Qt::Key_Up},        {0x0020, Qt::Key_Space},
};
// Key-equivalent characters for function keys lie in a consecutive range: F1 is 0xF704 and Fn is
// 0xF704 + n − 1. With a count of 20 the range covers F1 to F20, so 0xF70F gives F12.
constexpr char16_t FirstFunctionKeyCharacter = 0xF704; // F1; F2... follow
constexpr int FunctionKeyCharacterCount = 20;

// When a key occurs twice, the first pair in the table wins. With reverse, key and value are
// swapped, which makes the table-order rule in EvdevTable's comment hold: virtual code 114 appears
// for evdev 110 (Insert) and later 138 (Help), so it maps back to 110, and 105 maps back to 183
// (F13) rather than 99 (Print).
template <std::size_t N>
QHash<int, int> makeMap(const std::pair<int, int> (&table)[N], bool reverse) {
    QHash<int, int> map;
    for (const auto& [from, to] : table) {
        const int key = reverse ? to : from;
        const int value = reverse ? from : to;
        if (!map.contains(key)) {
            map.insert(key, value);
        }
    }
    return map;
}

// Function-local statics, built once on first use; C++ guarantees that initialization runs only
// once even if several threads call it.
const QHash<int, int>& evdevToKeyCode() {
    static const QHash<int, int> map = makeMap(EvdevTable, false);
    return map;
}
const QHash<int, int>& keyCodeToEvdev() {
    static const QHash<int, int> map = makeMap(EvdevTable, true);
    return map;
}
const QHash<int, int>& qtKeyToKeyCode() {
    static const QHash<int, int> map = makeMap(QtKeyTable, false);
    return map;
}
const QHash<int, int>& qtKeypadToKeyCode() {
    static const QHash<int, int> map = makeMap(QtKeypadTable, false);
    return map;
}
const QHash<int, int>& keyCodeToQtKey() {
    static const QHash<int, int> map = makeMap(LayoutIndependentTable, false);
    return map;
}

// Relies on the four arrow constants forming one inclusive range from KeyLeftArrow to KeyUpArrow.
bool isArrow(int keyCode) { return keyCode >= KeyLeftArrow && keyCode <= KeyUpArrow; }

} // namespace

// Gives -1 when the virtual code is not in EvdevTable.
int evdevCodeForKeyCode(int keyCode) { return keyCodeToEvdev().value(keyCode, -1); }

// Gives NoKey for an evdev code the table does not list, for example 84.
int keyCodeForEvdevCode(int evdevCode) { return evdevToKeyCode().value(evdevCode, NoKey); }

// With the keypad flag set, the keypad table is tried first and the general table is the fallback:
// Key_Home gives 89 from the keypad but 115 otherwise. A keypad key missing from the keypad table,
// such as Key_NumLock, falls through to the general table.
int keyCodeForQtKey(int qtKey, bool keypad) {
    if (keypad) {
        const auto found = qtKeypadToKeyCode().constFind(qtKey);
        if (found != qtKeypadToKeyCode().constEnd()) {
            return found.value();
        }
    }
    return qtKeyToKeyCode().value(qtKey, NoKey);
}

// Only keys whose meaning does not depend on the layout are mapped back; letters and punctuation
// give Key_unknown, so virtual code 0 (the A position) gives Key_unknown.
int qtKeyForKeyCode(int keyCode) { return keyCodeToQtKey().value(keyCode, Qt::Key_unknown); }

bool isKeypadKey(int keyCode) {
    // Together with isArrow, this decides whether fromEvent sets NumericPadKeyMask.
    switch (keyCode) {
    case KeypadDecimal:
    case KeypadMultiply:
    case KeypadPlus:
    case KeypadClear:
    case KeypadDivide:
    case KeypadEnter:
    case KeypadMinus:
    case KeypadEquals:
    case Keypad0:
    case Keypad1:
    case Keypad2:
    case Keypad3:
    case Keypad4:
    case Keypad5:
    case Keypad6:
    case Keypad7:
    case Keypad8:
    case Keypad9:
    case 95: // JIS keypad comma
        return true;
    default:
        return false;
    }
}

// The F-key codes are listed in F1..F20 order, the same codes QtKeyTable gives Key_F1..Key_F20.
// Navigation keys also count, and they receive FunctionKeyMask in fromEvent.
bool isFunctionKey(int keyCode) {
    switch (keyCode) {
    // F1..F20
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106:
    case 64:
    case 79:
    case 80:
    case 90:
    // Help, Home, Page Up, Forward Delete, End, Page Down, arrows
    case KeyHelp:
    case KeyHome:
    case KeyPageUp:
    case KeyForwardDelete:
    case KeyEnd:
    case KeyPageDown:
    case KeyLeftArrow:
    case KeyRightArrow:
    case KeyDownArrow:
    case KeyUpArrow:
        return true;
    default:
        return false;
    }
}

// Relies on the modifier key constants being one inclusive range from KeyRightCommand to
// KeyFunction.
bool isModifierKey(int keyCode) { return keyCode >= KeyRightCommand && keyCode <= KeyFunction; }

// Qt's Control maps to the Command flag and Meta to the Control flag, matching EvdevTable, where
// Ctrl sits at Command and Super at Control. Other Qt modifiers, such as KeypadModifier, are
// dropped; fromEvent adds the Caps Lock and numeric-pad flags itself.
quint32 modifierFlagsForQtModifiers(Qt::KeyboardModifiers modifiers) {
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= ShiftKeyMask;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= CommandKeyMask;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= ControlKeyMask;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= AlternateKeyMask;
    }
    return flags;
}

// This inverts modifierFlagsForQtModifiers for the four bits only; the AlphaShift, NumericPad and
// Function flags are ignored. For example, Shift with Command gives Shift with Ctrl.
Qt::KeyboardModifiers qtModifiersForModifierFlags(quint32 flags) {
    Qt::KeyboardModifiers modifiers;
    if (flags & ShiftKeyMask) {
        modifiers |= Qt::ShiftModifier;
    }
    if (flags & CommandKeyMask) {
        modifiers |= Qt::ControlModifier;
    }
    if (flags & ControlKeyMask) {
        modifiers |= Qt::MetaModifier;
    }
    if (flags & AlternateKeyMask) {
        modifiers |= Qt::AltModifier;
    }
    return modifiers;
}

KeyPress fromEvent(const QKeyEvent& event) {
    KeyPress press;
    const quint32 scanCode = event.nativeScanCode();
    // Qt reports no native scan code as 0, and an X keycode of 8 or less cannot come from an evdev
    // code, so both count as having none. Example: X keycode 38 minus 8 is evdev 30, which
    // EvdevTable maps to 0, the A position.
    const bool hasScanCode = scanCode > X11KeycodeOffset;
    if (hasScanCode) {
        // With a scan code the Qt key is not consulted at all, so an evdev code the table does not
        // list yields NoKey.
        press.keyCode = keyCodeForEvdevCode(int(scanCode - X11KeycodeOffset));
    } else {
        // This fallback uses the US-layout table, so the code follows the key's meaning rather
        // than its position.
        press.keyCode = keyCodeForQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
    }

    quint32 flags = modifierFlagsForQtModifiers(event.modifiers());
    // The Caps Lock state is read from X's native modifier lock bit, and only when a scan code
    // exists; Qt's modifiers do not carry it.
    if (hasScanCode && (event.nativeModifiers() & X11LockMask)) {
        flags |= AlphaShiftKeyMask;
    }
    // Arrows get the numeric-pad flag as well as the function-key flag, since isFunctionKey also
    // lists them.
    if (isKeypadKey(press.keyCode) || isArrow(press.keyCode)) {
        flags |= NumericPadKeyMask;
    }
    if (isFunctionKey(press.keyCode)) {
        flags |= FunctionKeyMask;
    }
    press.modifierFlags = flags;
    // This is Qt's event text, which is empty for many non-printing keys.
    press.characters = event.text();

    // The Qt key decides first, which covers Hyper, Num Lock and Scroll Lock, whose virtual codes
    // are outside the modifier range. Any other key falls back to the key code range check.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        press.isModifierOnly = true;
        break;
    default:
        press.isModifierOnly = isModifierKey(press.keyCode);
        break;
    }
    return press;
}

// Only the first character counts. It is checked against the fixed table first, then the
// function-key range, and anything else is treated as printable.
int qtKeyForKeyEquivalent(const QString& keyEquivalent) {
    if (keyEquivalent.isEmpty()) {
        return Qt::Key_unknown;
    }
    const char16_t c = keyEquivalent.at(0).unicode();
    for (const auto& [character, key] : KeyEquivalentTable) {
        if (character == c) {
            return key;
        }
    }
    if (c >= FirstFunctionKeyCharacter && c < FirstFunctionKeyCharacter + FunctionKeyCharacterCount) {
        // Relies on Qt's F-key values being consecutive: 0xF706 is F1 + 2, which gives Key_F3.
        return Qt::Key_F1 + (c - FirstFunctionKeyCharacter);
    }
    // A printable character: Qt names such keys by their upper-case code point.
    const QString upper = keyEquivalent.left(1).toUpper();
    // Qt's values for letter and ASCII punctuation keys equal their upper-case code points, so "s"
    // gives 'S' (0x53), which is Qt::Key_S, and "," gives Key_Comma.
    return upper.at(0).unicode();
}

// Only an empty key equivalent gives Key_unknown, and so an empty sequence. The modifier mask goes
// through qtModifiersForModifierFlags, so "s" with CommandKeyMask becomes Ctrl+S.
QKeySequence keySequenceForKeyEquivalent(const QString& keyEquivalent, quint32 modifierMask) {
    const int key = qtKeyForKeyEquivalent(keyEquivalent);
    if (key == Qt::Key_unknown) {
        return {};
    }
    return QKeySequence(QKeyCombination(qtModifiersForModifierFlags(modifierMask), Qt::Key(key)));
}

} // namespace platform::KeyCodes
