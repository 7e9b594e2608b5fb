#pragma once
// The sheet that moves the soundtrack: one field with the time code at which the sound
// starts. It is window-modal over its document window; OK and Cancel send the window
// controller's closeMoveSoundTrackDialog: and cancelMoveSoundTrackDialog: along the action
// chain, and the controller decides whether it closes (a time code that cannot be read keeps
// it open).
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class FWTSoundOffsetSheet : public QDialog {
    Q_OBJECT
public:
    // `target` receives the button actions; `parent` is the document window.
    FWTSoundOffsetSheet(QObject* target, QWidget* parent);

    QLineEdit* soundTrackStartField() const { return m_field; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

public slots:
    // Return and Escape reach the controller like the buttons.
    void accept() override;
    void reject() override;

private:
    void send(const char* action);

    QPointer<QObject> m_target;
    QLineEdit* m_field = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
