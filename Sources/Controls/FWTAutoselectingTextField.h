#pragma once

#include <QLineEdit>

// A text field that selects its whole text when it takes the focus (by a click too), so a
// new value can be typed straight away; its text is greyed while it is disabled.
class FWTAutoselectingTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit FWTAutoselectingTextField(QWidget* parent = nullptr);

    bool selectAllOnBecomingFirstResponder() const { return m_selectAll; }
    void setSelectAllOnBecomingFirstResponder(bool selectAll) { m_selectAll = selectAll; }

    // The colour the text is drawn in now.
    QColor textColor() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTextColor();

    bool m_selectAll = true;
};
