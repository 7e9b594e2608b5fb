/*
 * Paints the bar in layers: a vertical gradient from the stored stops, then the "sidebar-texture"
 * image tiled over it if it loads, then three one-pixel rules. When no stops have been set, the
 * first paint stores defaultGradient(). setGradient only stores the new stops and schedules a
 * repaint.
 */
#include "QVMidBarView.h"

#include "DXNamedImage.h"

#include <QLinearGradient>
#include <QPainter>

QVMidBarView::QVMidBarView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void QVMidBarView::setGradient(const QGradientStops& gradient) {
    m_gradient = gradient;
    update();
}

QGradientStops QVMidBarView::defaultGradient() {
    auto white = [](float w) { return QColor::fromRgbF(w, w, w, 0.75f); };
    return {{0.0, white(0.72f)}, {0.35, white(0.54f)}, {0.6, white(0.42f)}, {0.9, white(0.34f)}, {1.0, white(0.38f)}};
}

void QVMidBarView::paintEvent(QPaintEvent*) {
    if (m_gradient.isEmpty()) {
        m_gradient = defaultGradient();
    }
    QPainter painter(this);
    const QRect bounds = rect();
    // The gradient runs from y = 0 to the widget height, so stop 0.0 is always the top edge and
    // 1.0 the bottom edge, whatever the width.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setStops(m_gradient);
    painter.fillRect(bounds, gradient);
    const QImage texture = DXNamedImage::imageNamed(QStringLiteral("sidebar-texture"));
    if (!texture.isNull()) {
        painter.fillRect(bounds, QBrush(texture));
    }
    const int w = bounds.width();
    const int h = bounds.height();
    // These rules are painted last, so the texture never covers them.
    painter.fillRect(QRect(0, 0, w, 1), QColor::fromRgbF(0, 0, 0, 0.5f));
    painter.fillRect(QRect(0, 1, w, 1), QColor::fromRgbF(0.88f, 0.88f, 0.88f, 1.0f));
    painter.fillRect(QRect(0, h - 1, w, 1), QColor::fromRgbF(0, 0, 0, 0.45f));
}
