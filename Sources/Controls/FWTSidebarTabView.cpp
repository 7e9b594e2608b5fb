/*
 * Paints the base sidebar first and then tiles the "sidebar-texture" image over the whole widget,
 * looking it up on every paint and skipping it when it is missing.
 */
#include "FWTSidebarTabView.h"

#include "DXNamedImage.h"

#include <QPainter>

FWTSidebarTabView::FWTSidebarTabView(QWidget* parent) : DXSidebarTabView(parent) {
    // The base set its gradient before this class's factor applied.
    setBackgroundWhite(0.86f);
}

void FWTSidebarTabView::paintEvent(QPaintEvent* event) {
    DXSidebarTabView::paintEvent(event);
    const QImage texture = DXNamedImage::imageNamed(QStringLiteral("sidebar-texture"));
    if (!texture.isNull()) {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(texture));
    }
}
