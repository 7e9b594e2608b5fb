/*
 * A flat push button that draws its title left-aligned, inset 4 pixels, as a translucent white
 * copy one pixel lower under the title in its own colour, giving an embossed look.
 */
#include "DXEmbossedButton.h"

#include <QPainter>

DXEmbossedButton::DXEmbossedButton(QWidget* parent) : DXEmbossedButton(QString(), parent) {}

DXEmbossedButton::DXEmbossedButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
}

void DXEmbossedButton::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void DXEmbossedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = rect().adjusted(4, 0, -4, 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(QColor(255, 255, 255, 150));
    painter.drawText(area.translated(0, 1), flags, text());
    QColor color = m_textColor;
    if (!isEnabled()) {
        // Disabled buttons halve the colour's opacity, the highlight staying as it is.
        color.setAlphaF(color.alphaF() * 0.5f);
    }
    painter.setPen(color);
    painter.drawText(area, flags, text());
}
