/*
 * A floating tool window with one large label showing the status line controller's
 * displayTimeString. The label is set once at construction and again on each keyChanged for that
 * key. Without a status line, or after it is destroyed, the label is empty.
 */
#include "FWTTimeDisplayPanel.h"

#include "FWTStatusLineController.h"

#include <QVBoxLayout>

FWTTimeDisplayPanel::FWTTimeDisplayPanel(FWTStatusLineController* statusLine, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_statusLine(statusLine) {
    setObjectName(QStringLiteral("timeHUD"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("FWTTimeDisplayPanel { background: #1e1e1e; }"));

    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeHUDDisplayTime"));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->setStyleSheet(QStringLiteral("color: #f2f2f2;"));
    QFont font = m_timeLabel->font();
    font.setPointSize(36);
    // A monospace face keeps every digit the same width, so the text does not shift as the time
    // changes.
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("Monospace"));
    font.setBold(true);
    m_timeLabel->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->addWidget(m_timeLabel);

    if (statusLine) {
        // Other keys of the controller are ignored. The connection is tied to this panel, so it
        // ends when the panel is destroyed.
        connect(statusLine, &platform::Object::keyChanged, this, [this](const QString& key) {
            if (key == QLatin1String("displayTimeString")) {
                showTime();
            }
        });
    }
    showTime();
    setMinimumWidth(260);
}

void FWTTimeDisplayPanel::showTime() {
    m_timeLabel->setText(m_statusLine ? m_statusLine->displayTimeString() : QString());
}
