/*
 * Draws the divider image, loaded on first paint, scaled into the whole widget.
 */
#include "FWTSidebarDividerView.h"

#include "DXNamedImage.h"

#include <QPainter>

FWTSidebarDividerView::FWTSidebarDividerView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void FWTSidebarDividerView::paintEvent(QPaintEvent*) {
    // The resource is loaded only while no image is set, and loading resets the source rectangle
    // to the full image, replacing one set earlier.
    if (m_dividerImage.isNull()) {
        m_dividerImage = DXNamedImage::imageNamed(QStringLiteral("divider"));
        m_sourceRect = QRectF(QPointF(0, 0), QSizeF(m_dividerImage.size()));
    }
    if (m_dividerImage.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_dividerImage, m_sourceRect);
}
