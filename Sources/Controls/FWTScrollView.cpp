/*
 * Paints the viewport with the tiled "compositor-background" image, or dark gray when the image is
 * not found, by putting the brush in the viewport palette's Window role and letting the viewport
 * fill itself.
 */
#include "FWTScrollView.h"

#include "DXNamedImage.h"

FWTScrollView::FWTScrollView(QWidget* parent) : QScrollArea(parent) {
    const QImage pattern = DXNamedImage::imageNamed(QStringLiteral("compositor-background"));
    QPalette palette = viewport()->palette();
    palette.setBrush(QPalette::Window, pattern.isNull() ? QBrush(Qt::darkGray) : QBrush(pattern));
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
}

QBrush FWTScrollView::backgroundBrush() const { return viewport()->palette().brush(QPalette::Window); }
