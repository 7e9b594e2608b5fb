/*
 * Paints a vertical linear gradient over the whole widget from the stops given to setGradient.
 * With no stops it paints nothing.
 */
#include "DXGradientView.h"

#include <QLinearGradient>
#include <QPainter>

DXGradientView::DXGradientView(QWidget* parent) : QWidget(parent) {}

void DXGradientView::setGradient(const QGradientStops& stops) {
    m_stops = stops;
    update();
}

void DXGradientView::paintEvent(QPaintEvent*) {
    if (m_stops.isEmpty()) {
        return;
    }
    QPainter painter(this);
    // The gradient runs from the bottom (y = height) to the top (y = 0), so stop 0.0 lands at the
    // bottom edge and stop 1.0 at the top.
    QLinearGradient gradient(QPointF(0, height()), QPointF(0, 0));
    gradient.setStops(m_stops);
    painter.fillRect(rect(), gradient);
}
