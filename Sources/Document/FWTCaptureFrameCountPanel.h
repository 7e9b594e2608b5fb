#pragma once
// The small panel that asks how many frames to capture in one go (the window's "Capture
// Frames…" command and the keypad's "*"). It floats over its document window and is not
// modal: OK and Cancel send the window controller's captureFrameCountOKPressed: and
// captureFrameCountCancelPressed: along the action chain, as the other controls do.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

class FWTCaptureFrameCountPanel : public QWidget {
    Q_OBJECT
public:
    // `target` receives the button actions; `parent` is the document window the panel floats over.
    FWTCaptureFrameCountPanel(QObject* target, QWidget* parent);

    QLineEdit* captureFrameCountTextField() const { return m_textField; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // The text's integer value as a text field reads it: optional blanks and sign, then the
    // leading digits; 0 when there are none.
    static long long integerValue(const QString& text);
    long long integerValue() const { return integerValue(m_textField->text()); }

    // The frame that centres a panel of size `panel` over `window` (both frames, screen coordinates).
    static QRect centredFrame(const QRect& window, const QSize& panel);

private:
    QPointer<QObject> m_target;
    QLineEdit* m_textField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
