/*
 * Captures one key combination in a QLineEdit. Capture is on while m_hotkey has a value: shortcut
 * overrides are taken, key presses go through handleEvent, and a taken press emits captureEnded
 * for the owning cell or field. While focused, the view shows only the placeholder, and the hot
 * key's text appears when focus leaves.
 */
#include "DXHotkeyView.h"

#include "Application.h"
#include "DXHotkeyCell.h"
#include "KeyCodes.h"
#include "LocalizedString.h"
#include "ShortcutPresets.h"

#include <QKeyEvent>

using namespace platform;

DXHotkeyView::DXHotkeyView(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignCenter); }

DXHotkeyView::~DXHotkeyView() = default;

DXHotkeyCell* DXHotkeyView::editedCell() const { return m_cell; }

void DXHotkeyView::setEditedCell(DXHotkeyCell* cell) { m_cell = cell; }

QString DXHotkeyView::pressShortcutText() {
    static const QString text = localizedString(QStringLiteral("FWTPreference"), QStringLiteral("Press Shortcut"));
    return text;
}

void DXHotkeyView::setRepresentedHotkey(const std::optional<DXHotkey>& hotkey) {
    m_hotkey = hotkey;
    // No insertion point while a combination is captured: it is not typed text.
    setReadOnly(m_hotkey.has_value());
    if (!hasFocus()) {
        // While the view is focused, the text stays empty, leaving the placeholder set by
        // focusInEvent.
        setText(m_hotkey ? m_hotkey->stringValue() : QString());
    }
}

bool DXHotkeyView::handleEvent(QKeyEvent* event) {
    if (!m_hotkey || !event) {
        return false;
    }
    const KeyCodes::KeyPress press = KeyCodes::fromEvent(*event);
    // A modifier alone is not yet a combination; it goes on to the read-only line edit, which
    // types nothing.
    if (press.isModifierOnly || press.keyCode < 0) {
        return false;
    }
    const int keyCode = press.keyCode & 0xFFFF;
    const quint32 flags = press.modifierFlags & KeyCodes::DeviceIndependentModifierFlagsMask;
    // The function and keypad bits come with the key; "no modifier" means none the user holds.
    const quint32 held = flags & ~(KeyCodes::NumericPadKeyMask | KeyCodes::FunctionKeyMask);
    // Plain Return and Tab, with or without Shift, go to the line edit's own handling. Plain
    // Escape is taken and ends the capture unchanged.
    if (keyCode == KeyCodes::KeyReturn && held == 0) {
        return false;
    }
    if (keyCode == KeyCodes::KeyEscape && held == 0) {
        return true;
    }
    if (keyCode == KeyCodes::KeyTab && (held & ~KeyCodes::ShiftKeyMask) == 0) {
        return false;
    }
    const DXHotkey pressed(keyCode, flags);
    if (pressed.isEqualTo(*m_hotkey)) {
        return true;
    }
    // A combination ShortcutPresets already maps is refused with a beep but still taken, so the
    // capture ends unchanged.
    if (!ShortcutPresets::shortcutDictForKeyCode(keyCode, flags).isEmpty()) {
        Application::beep();
        return true;
    }
    // Assigned directly rather than through setRepresentedHotkey, so the text is not redrawn until
    // focus leaves.
    m_hotkey = pressed;
    return true;
}

bool DXHotkeyView::event(QEvent* event) {
    // While capturing, every combination is ours: no menu shortcut may take it first.
    if (event->type() == QEvent::ShortcutOverride && m_hotkey) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void DXHotkeyView::keyPressEvent(QKeyEvent* event) {
    if (handleEvent(event)) {
        event->accept();
        emit captureEnded();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DXHotkeyView::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::darkGray);
    setPalette(colours);
    setText(QString());
    setPlaceholderText(pressShortcutText());
}

void DXHotkeyView::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    setPalette(QPalette());
    setPlaceholderText(QString());
    setText(m_hotkey ? m_hotkey->stringValue() : QString());
}
