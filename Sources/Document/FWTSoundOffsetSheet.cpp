/*
 * Builds the move-soundtrack dialog: an explanation, a labelled time-code field, and Cancel and OK
 * buttons. Every way of closing it is routed to the target as a named action. The buttons, accept
 * and reject only send these actions, and the target's handler decides whether the dialog goes
 * away.
 */
#include "FWTSoundOffsetSheet.h"

#include "ActionChain.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FWTSoundOffsetSheet::FWTSoundOffsetSheet(QObject* target, QWidget* parent) : QDialog(parent), m_target(target) {
    setObjectName(QStringLiteral("moveSoundTrackDialog"));
    setWindowTitle(tr("Move Soundtrack"));

    auto* explanation = new QLabel(tr("The soundtrack starts at this time of the movie:"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("soundTrackStartField"));
    m_field->setAlignment(Qt::AlignRight);
    m_field->setMinimumWidth(120);
    m_field->setToolTip(tr("Hours:minutes:seconds:frames"));
    auto* fieldLabel = new QLabel(tr("Start:"), this);
    fieldLabel->setBuddy(m_field);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setDefault(true);
    // OK is the default button, so Return triggers it. Cancel is not auto-default, so it does not
    // take Return over when it has focus.
    m_cancelButton->setAutoDefault(false);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(m_field);
    fieldRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(fieldRow);
    layout->addLayout(buttonRow);

    // The buttons send the same actions as accept and reject, so clicks and keys reach the target
    // the same way.
    connect(m_okButton, &QPushButton::clicked, this, [this] { send("closeMoveSoundTrackDialog:"); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { send("cancelMoveSoundTrackDialog:"); });
    adjustSize();
}

void FWTSoundOffsetSheet::accept() { send("closeMoveSoundTrackDialog:"); }

void FWTSoundOffsetSheet::reject() { send("cancelMoveSoundTrackDialog:"); }

void FWTSoundOffsetSheet::send(const char* action) {
    if (m_target) {
        // The dialog passes itself as the argument, which gives the receiver access to the field
        // and to the dialog it may close.
        platform::ActionChain::invoke(m_target, QString::fromLatin1(action), QVariant::fromValue<QObject*>(this));
    } else {
        // With the target gone, every action, OK included, falls back to the base reject, so the
        // dialog can still be closed.
        QDialog::reject();
    }
}
