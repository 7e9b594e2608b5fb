/*
 * Converts key combinations between stored dictionaries, key events, display text and key-binding
 * notation, and orders them by display text. Text comes from DXKeyTexts, characters from the fixed
 * BindingCharacters table or else KeyboardLayout, and event decoding from KeyCodes. Flags are kept
 * as given and masked to device-independent bits only when read through modifierFlags(). Equality
 * and text therefore ignore device bits, while the stored dictionary keeps them.
 */
#include "DXHotkey.h"

#include "DXKeyTexts.h"
#include "KeyCodes.h"
#include "KeyboardLayout.h"

#include <QKeyEvent>

using namespace platform;

namespace {

// One fixed pairing of a virtual key code with its key-equivalent character, checked before the
// keyboard layout.
struct BindingCharacter {
    int keyCode;
    char16_t character;
};

constexpr BindingCharacter BindingCharacters[] = {
    {36, 0x000D},
    {48, 0x0009},
    {51, 0x0008},
    {53, 0x001B},
    {76, 0x0003},
    {117, 0x007F},
    // F1..F12
    {122, 0xF704},
    {120, 0xF705},
    {99, 0xF706},
    {118, 0xF707},
    {96, 0xF708},
    {97, 0xF709},
    {98, 0xF70A},
    {100, 0xF70B},
    {101, 0xF70C},
    {109, 0xF70D},
    {103, 0xF70E},
    {111, 0xF70F},
    // F13..F19
    {105, 0xF710},
    {107, 0xF711},
    {113, 0xF712},
    {106, 0xF713},
    {64, 0xF714},
    {79, 0xF715},
    {80, 0xF716},
    {114, 0xF746},
    {115, 0xF729},
    {119, 0xF72B},
    {116, 0xF72C},
    {121, 0xF72D},
    {123, 0xF702},
    {124, 0xF703},
    {125, 0xF701},
    {126, 0xF700},
};

// Accepts anything QVariant converts to a 64-bit integer, such as a number or a numeric string. An
// invalid or unconvertible value gives none.
std::optional<qint64> integerValue(const QVariant& value) {
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!value.isValid() || !ok) {
        return std::nullopt;
    }
    return number;
}

// Case-insensitive, with runs of digits compared by their value ("F2" before "F10").
int compareTexts(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // When both sides are at a digit, the whole digit runs are compared as numbers; on a tie,
        // scanning resumes after both runs.
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && a.at(iEnd).isDigit()) {
                ++iEnd;
            }
            while (jEnd < b.size() && b.at(jEnd).isDigit()) {
                ++jEnd;
            }
            // Compare by value without overflow: strip leading zeros, then length, then digits.
            QStringView left = QStringView(a).sliced(i, iEnd - i);
            QStringView right = QStringView(b).sliced(j, jEnd - j);
            // A run of only zeros keeps one digit, so "000" becomes "0". After stripping, the
            // shorter run is the smaller number: "2" against "10" gives -1, so "F2" sorts before
            // "F10", and "F007" equals "F7".
            while (left.size() > 1 && left.front() == QLatin1Char('0')) {
                left = left.sliced(1);
            }
            while (right.size() > 1 && right.front() == QLatin1Char('0')) {
                right = right.sliced(1);
            }
            if (left.size() != right.size()) {
                return left.size() < right.size() ? -1 : 1;
            }
            if (const int order = left.compare(right); order != 0) {
                return order < 0 ? -1 : 1;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        const QChar x = a.at(i).toCaseFolded();
        const QChar y = b.at(j).toCaseFolded();
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // When every compared character matched, the text with characters left over sorts after, so
    // "Ab" comes after "A".
    if (i < a.size()) {
        return 1;
    }
    if (j < b.size()) {
        return -1;
    }
    return 0;
}

} // namespace

std::optional<DXHotkey> DXHotkey::hotkeyWithDictionary(const QVariantMap& dictionary) {
    const std::optional<qint64> keyCode = integerValue(dictionary.value(KeyCodeKey));
    std::optional<qint64> flags = integerValue(dictionary.value(ModifierFlagsKey));
    // The older key is read only when "ModifierFlags" is absent. A present but non-integer
    // "ModifierFlags" gives none rather than falling back.
    if (!dictionary.contains(ModifierFlagsKey)) {
        flags = integerValue(dictionary.value(ModifierCodeKey));
    }
    if (!keyCode || !flags) {
        return std::nullopt;
    }
    return DXHotkey(int(*keyCode), quint32(*flags));
}

std::optional<DXHotkey> DXHotkey::hotkeyWithEvent(const QKeyEvent* event) {
    if (!event) {
        return std::nullopt;
    }
    const KeyCodes::KeyPress press = KeyCodes::fromEvent(*event);
    // Only the low 16 bits of the key code are kept, and any negative code becomes -1, the empty
    // hot key.
    return DXHotkey(press.keyCode < 0 ? -1 : (press.keyCode & 0xFFFF), press.modifierFlags);
}

quint32 DXHotkey::modifierFlags() const { return m_modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask; }

QVariantMap DXHotkey::dictionaryRepresentation() const {
    return {{KeyCodeKey, qint64(m_keyCode)}, {ModifierFlagsKey, qint64(m_modifierFlags)}};
}

QString DXHotkey::stringValue() const {
    if (m_keyCode < 0) {
        return {};
    }
    return DXModifierFlagsString(modifierFlags()) + DXKeyCodeString(m_keyCode);
}

QString DXHotkey::debugDescription() const {
    if (m_keyCode < 0) {
        return {};
    }
    return QStringLiteral("%1 - ModifierFlags:%2 KeyCode:%3").arg(stringValue()).arg(modifierFlags()).arg(m_keyCode);
}

int DXHotkey::compare(const DXHotkey& other) const {
    const QString mine = stringValue();
    const QString theirs = other.stringValue();
    // Without text on either side the order must still be consistent: equal when both have
    // none, and text-less ones last.
    if (mine.isEmpty() || theirs.isEmpty()) {
        // Both empty gives 0; only this one empty gives 1, so it sorts after; only the other empty
        // gives -1.
        return mine.isEmpty() == theirs.isEmpty() ? 0 : (mine.isEmpty() ? 1 : -1);
    }
    return compareTexts(mine, theirs);
}

bool DXHotkey::isEqualTo(const DXHotkey& other) const {
    return m_keyCode == other.m_keyCode && modifierFlags() == other.modifierFlags();
}

QString DXHotkey::modifierStringForModifierFlags(quint32 flags) {
    return keyBindingModifierStringForModifierFlags(flags);
}

QString DXHotkey::keyBindingModifierStringForModifierFlags(quint32 flags) {
    QString text;
    // Symbols are appended in a fixed order, so Command plus Shift gives "@$".
    if (flags & KeyCodes::CommandKeyMask) {
        text += QLatin1Char('@');
    }
    if (flags & KeyCodes::ControlKeyMask) {
        text += QLatin1Char('^');
    }
    if (flags & KeyCodes::AlternateKeyMask) {
        text += QLatin1Char('~');
    }
    if (flags & KeyCodes::ShiftKeyMask) {
        text += QLatin1Char('$');
    }
    return text;
}

QString DXHotkey::characterStringForKeyCode(int keyCode) {
    if (keyCode < 0) {
        return {};
    }
    const QString character = KeyboardLayout::asciiCharacterForKeyCode(keyCode & 0xFFFF);
    // An empty but non-null layout result becomes a null string, so callers only test for null.
    return character.isEmpty() ? QString() : character;
}

QString DXHotkey::keyBindingCharacterStringForKeyCode(int keyCode) {
    // A linear search; a key code found in the table wins over whatever the layout types.
    for (const BindingCharacter& binding : BindingCharacters) {
        if (binding.keyCode == keyCode) {
            return QString(QChar(binding.character));
        }
    }
    const QString character = characterStringForKeyCode(keyCode);
    // Turns the null from characterStringForKeyCode into an empty, non-null string.
    return character.isNull() ? QStringLiteral("") : character;
}

QString DXHotkey::keyBindingStringForKeyCode(int keyCode, quint32 flags) {
    return keyBindingModifierStringForModifierFlags(flags) + keyBindingCharacterStringForKeyCode(keyCode);
}

namespace DXHotkeyComparison {

int compare(const QVariantMap& a, const QVariantMap& b) {
    // A dictionary that yields no hot key becomes the empty one, which has no text and so sorts
    // after every hot key with text.
    return DXHotkey::hotkeyWithDictionary(a)
        .value_or(DXHotkey())
        .compare(DXHotkey::hotkeyWithDictionary(b).value_or(DXHotkey()));
}

} // namespace DXHotkeyComparison
