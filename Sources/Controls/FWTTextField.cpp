/*
 * Hands the focus to the chosen next view when editing ends, after switching itself off and on.
 */
#include "FWTTextField.h"

FWTTextField::FWTTextField(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::editingFinished, this, &FWTTextField::textDidEndEditing);
}

void FWTTextField::textDidEndEditing() {
    setEnabled(false);
    setEnabled(true);
    if (m_nextView) {
        m_nextView->setFocus(Qt::OtherFocusReason);
    }
    repaint();
}
