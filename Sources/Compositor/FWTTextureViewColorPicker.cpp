/*
 * An eyedropper view: a mouse press maps the view point into the backing pixels of the shown
 * texture and hands the colour found there to the delegate.
 */
#include "FWTTextureViewColorPicker.h"

#include <QMouseEvent>

FWTTextureViewColorPicker::FWTTextureViewColorPicker(QWidget* parent) : DXOpenGLTextureView(parent) {
    setCursor(Qt::CrossCursor);
}

std::optional<imaging::Color> FWTTextureViewColorPicker::colorAtViewPoint(QPointF point) const {
    // View points are scaled by the device pixel ratio into backing pixels, the space of
    // backingBounds(); outside the picture no pixel comes back.
    const std::optional<QPointF> pixel =
        DXTextureViewRenderer::pixelForPoint(texture(), backingBounds(), point * devicePixelRatioF());
    if (!pixel)
        return std::nullopt;
    return texture()->colorAtPixel(*pixel);
}

void FWTTextureViewColorPicker::mousePressEvent(QMouseEvent* event) {
    m_mouseIsDown = true;
    if (texture() && m_delegate) {
        if (const std::optional<imaging::Color> colour = colorAtViewPoint(event->position()))
            m_delegate(*colour);
    }
    // Accepted even when nothing is picked, so the press is not passed on to the parent.
    event->accept();
}

void FWTTextureViewColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    m_mouseIsDown = false;
    event->accept();
}
