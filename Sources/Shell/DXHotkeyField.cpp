/*
 * Keeps the accepted hot key in m_value while the inherited view holds the one being captured;
 * each focus-in copies m_value back, so an abandoned capture is discarded.
 */
#include "DXHotkeyField.h"

#include "DXHotkeyCell.h"
#include "Object.h"

DXHotkeyField::DXHotkeyField(QWidget* parent) : DXHotkeyView(parent) {
    connect(this, &DXHotkeyView::captureEnded, this, &DXHotkeyField::captured);
    setRepresentedHotkey(m_value);
}

void DXHotkeyField::setHotkey(const DXHotkey& hotkey) {
    m_value = hotkey;
    setRepresentedHotkey(hotkey);
}

void DXHotkeyField::focusInEvent(QFocusEvent* event) {
    setRepresentedHotkey(m_value);
    DXHotkeyView::focusInEvent(event);
}

void DXHotkeyField::captured() {
    const std::optional<DXHotkey> result = representedHotkey();
    // An unchanged capture, such as Escape, is neither stored nor signalled, but focus is still
    // dropped.
    if (result && !result->isEqualTo(m_value)) {
        m_value = *result;
        if (m_controller) {
            platform::setValueForKeyPath(m_controller, DXHotkeyCell::HotkeyKeyPath, m_value.dictionaryRepresentation());
        }
        emit hotkeyChanged(m_value);
    }
    clearFocus();
}
