#pragma once

#include "DXHotkey.h"

#include <QLineEdit>
#include <QPointer>

#include <optional>

class DXHotkeyCell;

// The editor that captures a key combination: while it represents a hot key, the next key
// press becomes the new hot key instead of text (Return ends editing as usual, Escape and the
// current combination end it unchanged, Tab moves on, a combination an enabled shortcut
// already has is refused with a beep). It shows "Press Shortcut" while it has the focus.
class DXHotkeyView : public QLineEdit {
    Q_OBJECT
public:
    explicit DXHotkeyView(QWidget* parent = nullptr);
    ~DXHotkeyView() override;

    std::optional<DXHotkey> representedHotkey() const { return m_hotkey; }
    void setRepresentedHotkey(const std::optional<DXHotkey>& hotkey);
    DXHotkeyCell* editedCell() const;
    void setEditedCell(DXHotkeyCell* cell);

    // Algorithms of capture: true when the event was taken (editing then ends).
    bool handleEvent(QKeyEvent* event);

    // The placeholder shown while capturing (strings table "FWTPreference").
    static QString pressShortcutText();

signals:
    // The capture ended with a taken key (the represented hot key is the result).
    void captureEnded();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<DXHotkey> m_hotkey;
    QPointer<DXHotkeyCell> m_cell;
};
