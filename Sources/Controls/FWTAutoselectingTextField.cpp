/*
 * A line edit that selects all its text just after gaining focus and keeps its text colour in step
 * with its enabled state.
 */
#include "FWTAutoselectingTextField.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

FWTAutoselectingTextField::FWTAutoselectingTextField(QWidget* parent) : QLineEdit(parent) { applyTextColor(); }

QColor FWTAutoselectingTextField::textColor() const { return palette().color(QPalette::Active, QPalette::Text); }

void FWTAutoselectingTextField::applyTextColor() {
    const QPalette system = QApplication::palette(this);
    const QColor color =
        isEnabled() ? system.color(QPalette::Active, QPalette::Text) : system.color(QPalette::Disabled, QPalette::Text);
    QPalette own = palette();
    // The one chosen colour goes into all three groups, so the text keeps its colour in an
    // inactive window and textColor can read it from the Active group.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        own.setColor(group, QPalette::Text, color);
    }
    setPalette(own);
}

void FWTAutoselectingTextField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        applyTextColor();
    }
}

void FWTAutoselectingTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (m_selectAll) {
        // After the click that brought the focus has been handled, which places the caret.
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    }
}
