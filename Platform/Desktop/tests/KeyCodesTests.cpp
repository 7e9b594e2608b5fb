/*
 * Checks that KeyCodes turns Qt key events into the stored key code, modifier flags and
 * characters, and converts modifiers and key equivalents back to Qt. Each EventCase row is turned
 * into a QKeyEvent by makeEvent and then run through fromEvent by the parameterized KeyEventTable
 * test. There are two suites: X11Cases carry a native scan code, so the code follows the key's
 * position. FallbackCases carry scan code 0, so the code is derived from Qt's key. The remaining
 * tests cover modifier-only presses, agreement between the positional and US fallback tables
 * (judged by the US KeyboardLayout), the evdev round trip, modifier conversion and key
 * equivalents.
 */
#include "KeyCodes.h"
#include "KeyboardLayout.h"
#include "OffscreenPlatform.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

using namespace platform;
using namespace platform::KeyCodes;

namespace {

// makeEvent adds this to every nonzero evdev code, so space (evdev 57) reaches fromEvent as scan
// code 65.
constexpr quint32 X11Offset = 8; // X keycode = evdev code + 8
// The X11 Caps Lock row expects AlphaShiftKeyMask from this state. The fallback row passes the
// same state with scan code 0 and expects flags 0, so the state only counts alongside a scan code.
constexpr quint32 X11Lock = 0x2;
// These short aliases keep the table columns narrow; arrow rows combine them as Pad | Fn.
constexpr quint32 Pad = NumericPadKeyMask;
constexpr quint32 Fn = FunctionKeyMask;

// Each row feeds qtKey, modifiers, evdev, nativeModifiers and text into makeEvent, and compares
// keyCode, flags and text with what fromEvent returns. The name labels failure messages and,
// through caseName, the generated test name.
struct EventCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 evdev;           // 0: no native scan code (offscreen, synthetic events)
    quint32 nativeModifiers; // the X state
    // The text is used twice: as the event's text and as the characters that fromEvent must hand
    // back unchanged, including control characters such as "\x13".
    const char* text;
    // A bare number is used where no named constant is, for example 16 for the German z row and
    // 111 for F12.
    int keyCode;
    quint32 flags;
};

// An evdev of 0 gives scan code 0, which makes fromEvent take the path without native information.
// The native virtual key is always 0, so only the scan code and the state carry native data.
QKeyEvent makeEvent(const EventCase& c) {
    const quint32 scan = c.evdev ? c.evdev + X11Offset : 0;
    // The arguments are, in order: event type, Qt key, Qt modifiers, native scan code, native
    // virtual key, native modifier state and text.
    return QKeyEvent(QEvent::KeyPress, c.qtKey, c.modifiers, scan, 0, c.nativeModifiers, QString::fromUtf8(c.text));
}

// Events as the X server delivers them: the code comes from the key's position.
const EventCase X11Cases[] = {
    {"space", Qt::Key_Space, {}, 57, 0, " ", KeySpace, 0},
    {"keypad 1, NumLock on", Qt::Key_1, Qt::KeypadModifier, 79, 0x10, "1", Keypad1, Pad},
    {"keypad 1, NumLock off (arrives as End)", Qt::Key_End, Qt::KeypadModifier, 79, 0, "", Keypad1, Pad},
    {"keypad 7, NumLock off (arrives as Home)", Qt::Key_Home, Qt::KeypadModifier, 71, 0, "", Keypad7, Pad},
    {"keypad 5, NumLock off (arrives as Clear)", Qt::Key_Clear, Qt::KeypadModifier, 76, 0, "", Keypad5, Pad},
    {"keypad 0, NumLock off (arrives as Insert)", Qt::Key_Insert, Qt::KeypadModifier, 82, 0, "", Keypad0, Pad},
    {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, 55, 0, "*", KeypadMultiply, Pad},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 96, 0, "\r", KeypadEnter, Pad},
    {"F5", Qt::Key_F5, {}, 63, 0, "", KeyF5, Fn},
    {"F1", Qt::Key_F1, {}, 59, 0, "", KeyF1, Fn},
    {"Left arrow (no keypad flag from X)", Qt::Key_Left, {}, 105, 0, "", KeyLeftArrow, Pad | Fn},
    {"Up arrow with Shift", Qt::Key_Up, Qt::ShiftModifier, 103, 0x1, "", KeyUpArrow, ShiftKeyMask | Pad | Fn},
    {"Down arrow", Qt::Key_Down, {}, 108, 0, "", KeyDownArrow, Pad | Fn},
    {"Right arrow", Qt::Key_Right, {}, 106, 0, "", KeyRightArrow, Pad | Fn},
    {"Home", Qt::Key_Home, {}, 102, 0, "", KeyHome, Fn},
    {"Delete is forward delete", Qt::Key_Delete, {}, 111, 0, "", KeyForwardDelete, Fn},
    {"Backspace is the platform's Delete", Qt::Key_Backspace, {}, 14, 0, "\b", KeyDelete, 0},
    {"Ctrl+Shift+A is Command-Shift-A", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 30, 0x5, "\x01", KeyA,
     CommandKeyMask | ShiftKeyMask},
    {"Super+A is Control-A", Qt::Key_A, Qt::MetaModifier, 30, 0x40, "a", KeyA, ControlKeyMask},
    {"Alt+A is Option-A", Qt::Key_A, Qt::AltModifier, 30, 0x8, "a", KeyA, AlternateKeyMask},
    {"A with Caps Lock on", Qt::Key_A, {}, 30, X11Lock, "A", KeyA, AlphaShiftKeyMask},
    {"German layout: the key typed as z sits where US has y", Qt::Key_Z, {}, 21, 0, "z", 16, 0},
    {"Russian layout: the key typed as ф is A's", 0x424, {}, 30, 0, "\xd1\x84", KeyA, 0},
    {"Escape", Qt::Key_Escape, {}, 1, 0, "\x1b", KeyEscape, 0},
    {"Return", Qt::Key_Return, {}, 28, 0, "\r", KeyReturn, 0},
    {"Insert sits at Help", Qt::Key_Insert, {}, 110, 0, "", KeyHelp, Fn},
};

// Events without native information: derived from Qt's key on a US layout.
const EventCase FallbackCases[] = {
    {"space", Qt::Key_Space, {}, 0, 0, " ", KeySpace, 0},
    {"keypad 1, NumLock on", Qt::Key_1, Qt::KeypadModifier, 0, 0, "1", Keypad1, Pad},
    {"keypad 1, NumLock off (End with keypad flag)", Qt::Key_End, Qt::KeypadModifier, 0, 0, "", Keypad1, Pad},
    {"keypad 2, NumLock off (Down with keypad flag)", Qt::Key_Down, Qt::KeypadModifier, 0, 0, "", Keypad2, Pad},
    {"keypad 3, NumLock off", Qt::Key_PageDown, Qt::KeypadModifier, 0, 0, "", Keypad3, Pad},
    {"keypad 4, NumLock off", Qt::Key_Left, Qt::KeypadModifier, 0, 0, "", Keypad4, Pad},
    {"keypad 5, NumLock off", Qt::Key_Clear, Qt::KeypadModifier, 0, 0, "", Keypad5, Pad},
    {"keypad 6, NumLock off", Qt::Key_Right, Qt::KeypadModifier, 0, 0, "", Keypad6, Pad},
    {"keypad 7, NumLock off", Qt::Key_Home, Qt::KeypadModifier, 0, 0, "", Keypad7, Pad},
    {"keypad 8, NumLock off", Qt::Key_Up, Qt::KeypadModifier, 0, 0, "", Keypad8, Pad},
    {"keypad 9, NumLock off", Qt::Key_PageUp, Qt::KeypadModifier, 0, 0, "", Keypad9, Pad},
    {"keypad 0, NumLock off", Qt::Key_Insert, Qt::KeypadModifier, 0, 0, "", Keypad0, Pad},
    {"keypad decimal, NumLock off", Qt::Key_Delete, Qt::KeypadModifier, 0, 0, "", KeypadDecimal, Pad},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, 0, "\r", KeypadEnter, Pad},
    {"Left arrow", Qt::Key_Left, {}, 0, 0, "", KeyLeftArrow, Pad | Fn},
    {"Up arrow", Qt::Key_Up, {}, 0, 0, "", KeyUpArrow, Pad | Fn},
    {"Down arrow with Ctrl", Qt::Key_Down, Qt::ControlModifier, 0, 0, "", KeyDownArrow, CommandKeyMask | Pad | Fn},
    {"F5", Qt::Key_F5, {}, 0, 0, "", KeyF5, Fn},
    {"F12", Qt::Key_F12, {}, 0, 0, "", 111, Fn},
    {"Page Down", Qt::Key_PageDown, {}, 0, 0, "", KeyPageDown, Fn},
    {"Shift+1 arrives as ! on the 1 key", Qt::Key_Exclam, Qt::ShiftModifier, 0, 0, "!", 18, ShiftKeyMask},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 0, 0, "\x13", 1, CommandKeyMask},
    {"Backtab is Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0, 0, "", KeyTab, ShiftKeyMask},
    {"Escape", Qt::Key_Escape, {}, 0, 0, "\x1b", KeyEscape, 0},
    {"Caps Lock is not seen without the X state", Qt::Key_A, {}, 0, X11Lock, "A", KeyA, 0},
    {"a key the US layout does not have", 0x424, {}, 0, 0, "\xd1\x84", NoKey, 0},
};

// The fixture adds nothing; it exists because TEST_P needs a TestWithParam type to hang the two
// instantiations on.
class KeyEventTable : public ::testing::TestWithParam<EventCase> {};

// No row is a modifier key pressed alone, so every row must report isModifierOnly false besides
// matching the code, flags and characters.
TEST_P(KeyEventTable, GivesStoredCodeAndFlags) {
    const EventCase& c = GetParam();
    const QKeyEvent event = makeEvent(c);
    const KeyPress press = fromEvent(event);
    EXPECT_EQ(press.keyCode, c.keyCode) << c.name;
    // The flags are bit masks, so on failure the actual value is printed in hex to show which bits
    // differ.
    EXPECT_EQ(press.modifierFlags, c.flags) << c.name << " flags 0x" << std::hex << press.modifierFlags;
    EXPECT_FALSE(press.isModifierOnly) << c.name;
    EXPECT_EQ(press.characters, QString::fromUtf8(c.text)) << c.name;
}

// gtest accepts only letters, digits and underscores in parameter names, so every other byte
// becomes '_'. For example, row 1 "keypad 1, NumLock on" becomes "1_keypad_1__NumLock_on". The
// index prefix keeps names unique even when two rows share a description.
std::string caseName(const ::testing::TestParamInfo<EventCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        // The cast to unsigned char matters because the UTF-8 bytes of "ф" in one case name are
        // negative as plain char, and isalnum is undefined for negative values. Each of those
        // bytes becomes '_'.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return std::to_string(info.index) + "_" + name;
}

// The same test body runs once per row of each table; the suite prefix tells the scan-code path
// from the fallback path in the output.
INSTANTIATE_TEST_SUITE_P(X11ScanCodes, KeyEventTable, ::testing::ValuesIn(X11Cases), caseName);
INSTANTIATE_TEST_SUITE_P(WithoutScanCode, KeyEventTable, ::testing::ValuesIn(FallbackCases), caseName);

// The last two presses have evdev 0, so both the scan-code path and the fallback path must mark
// modifier keys. Key_Meta and Key_Super_L share evdev 125.
TEST(KeyCodes, ModifierKeysAloneAreMarked) {
    const std::pair<int, quint32> presses[] = {
        {Qt::Key_Shift, 42},    {Qt::Key_Control, 29},  {Qt::Key_Alt, 56},  {Qt::Key_Meta, 125},
        {Qt::Key_Super_L, 125}, {Qt::Key_CapsLock, 58}, {Qt::Key_Shift, 0}, {Qt::Key_Control, 0},
    };
    for (const auto& [key, evdev] : presses) {
        // This follows the same rule as makeEvent: evdev 0 gives scan code 0 and not 8. The press
        // has no text and no native state.
        const QKeyEvent event(QEvent::KeyPress, key, {}, evdev ? evdev + X11Offset : 0, 0, 0);
        EXPECT_TRUE(fromEvent(event).isModifierOnly)
            << "Qt key 0x" << std::hex << key << " evdev " << std::dec << evdev;
    }
}

// The positional table and the US fallback table must agree: a printable key found by
// position types, on the US layout (xkb-data, an independent source), the character whose Qt
// key the fallback table maps to the same code.
TEST(KeyCodes, PositionalAndUsTablesAgreeWithXkbData) {
    // The assertion stops the test when the US layout cannot be built, because every comparison
    // below depends on it.
    auto us = KeyboardLayout::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    int checked = 0;
    // Every evdev code from 1 to 255 is tried. A negative result means the positional table has no
    // code for that position, and it is skipped.
    for (int evdev = 1; evdev < 256; ++evdev) {
        const int code = keyCodeForEvdevCode(evdev);
        // Keypad keys are compared elsewhere; the extra key of ISO keyboards types "<", which
        // a US keyboard has as Shift-comma.
        if (code < 0 || isKeypadKey(code) || code == 10) {
            continue;
        }
        const QString character = us->characterForKeyCode(code);
        // Keys that type nothing, more than one character, a non-printable character, or a space
        // are not compared; only single visible characters have an obvious Qt key.
        if (character.size() != 1 || !character.at(0).isPrint() || character.at(0) == QLatin1Char(' ')) {
            continue;
        }
        // Qt's letter keys use upper-case code points, so a key typing 'a' is looked up as 0x41,
        // which is Qt::Key_A. Digits and punctuation are unchanged by toUpper.
        const int qtKey = character.toUpper().at(0).unicode();
        EXPECT_EQ(keyCodeForQtKey(qtKey, false), code)
            << "evdev " << evdev << " types '" << character.toStdString() << "'";
        ++checked;
    }
    // This lower bound makes the test fail if the filters above silently skip nearly every key.
    EXPECT_GE(checked, 47); // letters, digits and the punctuation of a US keyboard
}

// The test only requires that the reverse lookup leads back to the same code, not to the same
// evdev value, so several evdev codes may share one key code.
TEST(KeyCodes, EvdevAndVirtualCodesRoundTrip) {
    for (int evdev = 1; evdev < 256; ++evdev) {
        const int code = keyCodeForEvdevCode(evdev);
        if (code < 0) {
            continue;
        }
        const int back = evdevCodeForKeyCode(code);
        // ASSERT ends the test at the first code with no evdev mapping, since the next check would
        // otherwise look up -1.
        ASSERT_GE(back, 0) << "evdev " << evdev;
        EXPECT_EQ(keyCodeForEvdevCode(back), code) << "evdev " << evdev;
    }
}

TEST(KeyCodes, ModifierFlagsAndQtModifiersConvertBothWays) {
    // Qt's Control maps to CommandKeyMask and Qt's Meta maps to ControlKeyMask, matching the
    // Ctrl-as-Command rows of the event tables.
    const std::pair<Qt::KeyboardModifiers, quint32> table[] = {
        {Qt::ShiftModifier, ShiftKeyMask},
        {Qt::ControlModifier, CommandKeyMask},
        {Qt::MetaModifier, ControlKeyMask},
        {Qt::AltModifier, AlternateKeyMask},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, CommandKeyMask | ShiftKeyMask | AlternateKeyMask},
        {Qt::NoModifier, 0},
    };
    for (const auto& [qt, flags] : table) {
        EXPECT_EQ(modifierFlagsForQtModifiers(qt), flags);
        // Both directions are checked on the same row, so the mapping must be one-to-one for these
        // four modifiers and for the empty set.
        EXPECT_EQ(qtModifiersForModifierFlags(flags), qt);
    }
    // Bits Qt has no modifier for are dropped on the way to Qt.
    EXPECT_EQ(qtModifiersForModifierFlags(NumericPadKeyMask | FunctionKeyMask | AlphaShiftKeyMask), Qt::NoModifier);
}

// Each row gives a key-equivalent character with a modifier mask and the QKeySequence it must
// become. Private-use characters are paired here with F5, F1, the arrows and Home, and an empty
// character must give an empty sequence.
TEST(KeyCodes, KeyEquivalentsBecomeQtShortcuts) {
    const struct {
        QString character;
        quint32 mask;
        QKeySequence expected;
    } table[] = {
        {QStringLiteral("s"), CommandKeyMask, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {QStringLiteral("S"), CommandKeyMask | ShiftKeyMask, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {QStringLiteral("1"), AlternateKeyMask, QKeySequence(Qt::ALT | Qt::Key_1)},
        {QString(QChar(0xF708)), 0, QKeySequence(Qt::Key_F5)},
        {QString(QChar(0xF704)), ControlKeyMask, QKeySequence(Qt::META | Qt::Key_F1)},
        {QString(QChar(0xF702)), ShiftKeyMask, QKeySequence(Qt::SHIFT | Qt::Key_Left)},
        {QString(QChar(0xF700)), 0, QKeySequence(Qt::Key_Up)},
        {QString(QChar(0x7F)), 0, QKeySequence(Qt::Key_Delete)},
        {QString(QChar(0x08)), CommandKeyMask, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {QString(QChar(0x03)), 0, QKeySequence(Qt::Key_Enter)},
        {QString(QChar(0x0D)), 0, QKeySequence(Qt::Key_Return)},
        {QString(QChar(0x1B)), 0, QKeySequence(Qt::Key_Escape)},
        {QString(QChar(0xF729)), 0, QKeySequence(Qt::Key_Home)},
        {QStringLiteral(" "), 0, QKeySequence(Qt::Key_Space)},
        {QString(), CommandKeyMask, QKeySequence()},
    };
    // The code point is printed for failures; an empty string prints 0, so at(0) is never called
    // on it.
    for (const auto& row : table) {
        EXPECT_EQ(keySequenceForKeyEquivalent(row.character, row.mask), row.expected)
            << "character U+" << std::hex << (row.character.isEmpty() ? 0 : row.character.at(0).unicode());
    }
}

} // namespace
