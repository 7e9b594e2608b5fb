#pragma once

#include "DXHotkeyView.h"

#include <QPointer>

// A text field for one key combination: it shows the combination's text and captures a new
// one while it has the focus. The captured combination becomes its hot key (hotkeyChanged)
// and, when a hot-key controller is set, that controller's "selection.Hotkey".
class DXHotkeyField : public DXHotkeyView {
    Q_OBJECT
public:
    explicit DXHotkeyField(QWidget* parent = nullptr);

    DXHotkey hotkey() const { return m_value; }
    void setHotkey(const DXHotkey& hotkey);

    QObject* hotKeyController() const { return m_controller; }
    void setHotKeyController(QObject* controller) { m_controller = controller; }

signals:
    void hotkeyChanged(const DXHotkey& hotkey);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void captured();

    DXHotkey m_value;
    QPointer<QObject> m_controller;
};
