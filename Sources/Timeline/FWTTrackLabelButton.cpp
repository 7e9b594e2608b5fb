/*
 * Paints a checkable button by hand. Entering and leaving set a hover flag and repaint. The paint
 * fills a translucent grey while hovered and enabled, then draws the image (or the alternate one
 * while checked, if set), centred and half transparent when disabled.
 */
#include "FWTTrackLabelButton.h"

#include <QPainter>

FWTTrackLabelButton::FWTTrackLabelButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void FWTTrackLabelButton::enterEvent(QEnterEvent* event) {
    m_isRollingOver = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FWTTrackLabelButton::leaveEvent(QEvent* event) {
    m_isRollingOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FWTTrackLabelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_isRollingOver && isEnabled())
        p.fillRect(rect(), rollOverColor());
    const QImage& picture = isChecked() && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    if (picture.isNull())
        return;
    QSizeF size = picture.size() / picture.devicePixelRatio();
    // Fits the image to the button keeping its aspect ratio, then caps it at the image's own
    // logical size, so it can shrink but never enlarges.
    size =
        size.scaled(QSizeF(rect().size()), Qt::KeepAspectRatio).boundedTo(picture.size() / picture.devicePixelRatio());
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    if (!isEnabled())
        p.setOpacity(0.5);
    p.drawImage(target, picture);
}
