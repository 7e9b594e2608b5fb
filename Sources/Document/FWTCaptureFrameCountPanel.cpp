/*
 * Builds the frame-count panel as a tool window: a label over a right-aligned field that starts at
 * "1", and a Cancel / Capture row with Capture as the default button. Capture clicks and Return in
 * the field send "captureFrameCountOKPressed:", while Cancel sends
 * "captureFrameCountCancelPressed:". Each goes through ActionChain to the target with the panel as
 * sender. Static helpers parse field text leniently and centre a panel over a window.
 */
#include "FWTCaptureFrameCountPanel.h"

#include "ActionChain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FWTCaptureFrameCountPanel::FWTCaptureFrameCountPanel(QObject* target, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_target(target) {
    setObjectName(QStringLiteral("captureFrameCountPanel"));
    setWindowTitle(tr("Capture Frames"));

    auto* label = new QLabel(tr("Number of frames to capture:"), this);
    m_textField = new QLineEdit(QStringLiteral("1"), this);
    m_textField->setObjectName(QStringLiteral("captureFrameCountTextField"));
    m_textField->setAlignment(Qt::AlignRight);
    m_textField->setMaximumWidth(80);
    label->setBuddy(m_textField);

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_okButton = new QPushButton(tr("Capture"), this);
    m_okButton->setDefault(true);
    m_okButton->setAutoDefault(true);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(label);
    fieldRow->addWidget(m_textField);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fieldRow);
    layout->addLayout(buttonRow);

    // Return in the field confirms, as the default button does.
    const auto send = [this](const char* action) {
        // m_target is a QPointer, so once the target is destroyed it reads null and the action is
        // skipped.
        if (m_target) {
            platform::ActionChain::invoke(m_target, QString::fromLatin1(action), QVariant::fromValue<QObject*>(this));
        }
    };
    connect(m_okButton, &QPushButton::clicked, this, [send] { send("captureFrameCountOKPressed:"); });
    connect(m_textField, &QLineEdit::returnPressed, this, [send] { send("captureFrameCountOKPressed:"); });
    connect(m_cancelButton, &QPushButton::clicked, this, [send] { send("captureFrameCountCancelPressed:"); });
    adjustSize();
}

// Skips leading whitespace, takes one optional sign, then reads ASCII digits until the first other
// character. So "  -12abc" gives -12, and "abc" or "" give 0.
long long FWTCaptureFrameCountPanel::integerValue(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    constexpr long long limit = 1LL << 40; // far beyond any count a capture can take
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        // Clamping at every step keeps value at or below 2^40, so value * 10 never overflows a
        // long long, however many digits follow.
        value = std::min(limit, value * 10 + (text.at(i).unicode() - '0'));
    }
    return negative ? -value : value;
}

QRect FWTCaptureFrameCountPanel::centredFrame(const QRect& window, const QSize& panel) {
    // Integer halves: a window at (100, 100) sized 400 x 300 and a 200 x 100 panel give x = 100 +
    // 200 - 100 = 200 and y = 100 + 150 - 50 = 200.
    return QRect(QPoint(window.x() + window.width() / 2 - panel.width() / 2,
                        window.y() + window.height() / 2 - panel.height() / 2),
                 panel);
}
