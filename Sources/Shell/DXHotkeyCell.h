#pragma once

#include "DXHotkey.h"

#include <QPointer>
#include <QStyledItemDelegate>

class DXHotkeyView;

// The hot-key column of a table of shortcut records: shows each record's "Hotkey"
// dictionary as text and edits it with a DXHotkeyView. When an edit ends, the captured
// combination goes into the model and, when a hot-key controller is set, into that
// controller's selected record ("selection.Hotkey").
class DXHotkeyCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    inline static const QString HotkeyKeyPath = QStringLiteral("selection.Hotkey");

    explicit DXHotkeyCell(QObject* parent = nullptr);

    QObject* hotKeyController() const { return m_controller; }
    void setHotKeyController(QObject* controller) { m_controller = controller; }

    // A dictionary becomes a hot key; anything else none.
    static std::optional<DXHotkey> hotkeyForValue(const QVariant& value);
    // Orders two cells' values as hot keys (for sorting the column).
    static bool lessThan(const QVariant& a, const QVariant& b);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Ends editing in `editor`: stores its hot key (see above) and clears the editor.
    void endEditing(DXHotkeyView* editor);

private:
    QPointer<QObject> m_controller;
};
