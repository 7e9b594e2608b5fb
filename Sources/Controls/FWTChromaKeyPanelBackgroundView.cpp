/*
 * Paints the base gradient view first, then tiles the named sidebar texture over the whole area;
 * when that image cannot be found, only the gradient shows.
 */
#include "FWTChromaKeyPanelBackgroundView.h"

#include "DXNamedImage.h"

#include <QPainter>

FWTChromaKeyPanelBackgroundView::FWTChromaKeyPanelBackgroundView(QWidget* parent) : DXGradientView(parent) {
    setGradient(
        {{0.0, QColor::fromRgbF(0.75f, 0.75f, 0.75f, 1.0f)}, {1.0, QColor::fromRgbF(0.5625f, 0.5625f, 0.5625f, 1.0f)}});
}

void FWTChromaKeyPanelBackgroundView::paintEvent(QPaintEvent* event) {
    DXGradientView::paintEvent(event);
    const QImage texture = DXNamedImage::imageNamed(QStringLiteral("sidebar-texture"));
    if (!texture.isNull()) {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(texture));
    }
}
