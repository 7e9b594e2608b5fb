/*
 * Connects model values to DXHotkeyView. Model maps become hot keys for display and for the
 * editor, and the editor's captureEnded drives endEditing. endEditing writes the result to the
 * controller and, through commitData, to the model.
 */
#include "DXHotkeyCell.h"

#include "DXHotkeyView.h"
#include "Object.h"

DXHotkeyCell::DXHotkeyCell(QObject* parent) : QStyledItemDelegate(parent) {}

std::optional<DXHotkey> DXHotkeyCell::hotkeyForValue(const QVariant& value) {
    // Only a real QVariantMap qualifies; a string or list holding the same data gives none.
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return DXHotkey::hotkeyWithDictionary(value.toMap());
}

bool DXHotkeyCell::lessThan(const QVariant& a, const QVariant& b) {
    return DXHotkeyComparison::compare(a.toMap(), b.toMap()) < 0;
}

QString DXHotkeyCell::displayText(const QVariant& value, const QLocale& locale) const {
    if (value.typeId() == QMetaType::QVariantMap) {
        const std::optional<DXHotkey> hotkey = hotkeyForValue(value);
        return hotkey ? hotkey->stringValue() : QString();
    }
    return QStyledItemDelegate::displayText(value, locale);
}

QWidget* DXHotkeyCell::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* editor = new DXHotkeyView(parent);
    // createEditor is const, but the connection needs a non-const receiver; the connection ends
    // when this delegate is destroyed.
    auto* self = const_cast<DXHotkeyCell*>(this);
    connect(editor, &DXHotkeyView::captureEnded, self, [self, editor] { self->endEditing(editor); });
    return editor;
}

void DXHotkeyCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* view = qobject_cast<DXHotkeyView*>(editor)) {
        view->setEditedCell(const_cast<DXHotkeyCell*>(this));
        // A missing or invalid value still gives the empty hot key rather than none, so the editor
        // captures from the start.
        view->setRepresentedHotkey(hotkeyForValue(index.data(Qt::EditRole)).value_or(DXHotkey()));
    }
}

void DXHotkeyCell::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* view = qobject_cast<DXHotkeyView*>(editor);
    if (view && view->representedHotkey()) {
        model->setData(index, view->representedHotkey()->dictionaryRepresentation(), Qt::EditRole);
    }
}

void DXHotkeyCell::endEditing(DXHotkeyView* editor) {
    if (!editor) {
        return;
    }
    // commitData makes setModelData write the model, and it still needs the captured hot key, so
    // clearing it is the last step.
    if (editor->representedHotkey() && m_controller) {
        platform::setValueForKeyPath(m_controller, HotkeyKeyPath,
                                     editor->representedHotkey()->dictionaryRepresentation());
    }
    emit commitData(editor);
    editor->setEditedCell(nullptr);
    emit closeEditor(editor);
    editor->setRepresentedHotkey(std::nullopt);
}
