#pragma once
// The marker sheet: a window-modal dialog with the start and end (frames or time code), the
// title, the colour and the description of a marker. It holds no rules: confirming hands the
// edited content to the marker controller, which either stores the marker and closes the sheet
// or turns the range fields red.
#include "FWTMarkerSheet.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FWTMarkerPanel : public QDialog, public FWTMarkerSheet {
    Q_OBJECT
public:
    explicit FWTMarkerPanel(QWidget* parent = nullptr);

    void openSheet(FWTMarkerController* controller, const QVariantMap& content, const Texts& texts) override;
    void closeSheet() override;
    void setRangeFieldsRefused(bool refused) override;

    // The fields' content as the controller reads it.
    QVariantMap content() const;

    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    QLineEdit* titleField() const { return m_title; }
    QComboBox* colorField() const { return m_color; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QPushButton* editButton() const { return m_editButton; }

private:
    void confirm();
    void cancel();

    FWTMarkerController* m_controller = nullptr;
    QVariantMap m_content;
    QLabel* m_heading = nullptr;
    QLabel* m_startTitle = nullptr;
    QLabel* m_endTitle = nullptr;
    QLabel* m_startUnit = nullptr;
    QLabel* m_endUnit = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_color = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
