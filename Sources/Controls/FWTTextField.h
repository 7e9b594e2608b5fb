#pragma once

#include <QLineEdit>
#include <QPointer>

// A text field that hands the keyboard focus to a chosen view when editing ends, so Return
// in a settings field moves on to the next control instead of staying in the field.
class FWTTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit FWTTextField(QWidget* parent = nullptr);

    QWidget* myCustomNextView() const { return m_nextView; }
    void setMyCustomNextView(QWidget* view) { m_nextView = view; }

    // After the standard end of editing: switches itself off and on again (which ends any
    // selection and edit state), gives the focus to the next view and redraws at once.
    void textDidEndEditing();

private:
    QPointer<QWidget> m_nextView;
};
