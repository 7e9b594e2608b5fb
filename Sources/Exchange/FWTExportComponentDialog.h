#pragma once
// A movie format's own settings, for an export the user tailors: the video encoder among
// those the format holds, and the encoder's options as "name=value" pairs.
#include "ExportSetting.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class FWTExportComponentDialog : public QDialog {
    Q_OBJECT
public:
    explicit FWTExportComponentDialog(moviekit::ExportSetting setting, QWidget* parent = nullptr);

    // The setting with the dialog's choices.
    moviekit::ExportSetting setting() const;
    QComboBox* encoderPopUp() const { return m_encoder; }
    QLineEdit* optionsField() const { return m_options; }

    // "crf=20 preset=fast" ⇄ {crf: 20, preset: fast}; words without "=" are ignored.
    static QVariantMap optionsFromText(const QString& text);
    static QString textFromOptions(const QVariantMap& options);

private:
    moviekit::ExportSetting m_setting;
    QComboBox* m_encoder = nullptr;
    QLineEdit* m_options = nullptr;
};
