/*
 * Wires the image-drawn cell to a QSlider: paintEvent hands all drawing to m_cell, and the mouse
 * handlers turn a press, drag and release into values through moveKnobTo, with the cell deciding
 * whether a drag may start and switching the knob to its pressed image.
 */
#include "FWTOverlaySlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

FWTOverlaySlider::FWTOverlaySlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    m_cell.setControlView(this);
    setFixedHeight(Height);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // A click into a window that is not active moves the knob too.
    setFocusPolicy(Qt::NoFocus);
}

QSize FWTOverlaySlider::sizeHint() const { return QSize(120, Height); }

QSize FWTOverlaySlider::minimumSizeHint() const { return QSize(40, Height); }

void FWTOverlaySlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_cell.drawWithFrame(painter, QRectF(rect()));
}

// Maps a mouse x to a value so the knob's center lands under the pointer: width 120 and a 20-wide
// knob leave 100 free, x 60 gives (60 - 10) / 100 = 0.5, and maximum 100 yields 50. Nothing
// happens when the knob fills the slider or the maximum is not positive.
void FWTOverlaySlider::moveKnobTo(qreal x) {
    const QRectF knob = m_cell.knobRect(QRectF(rect()));
    const qreal free = width() - knob.width();
    if (free <= 0 || maximum() <= 0) {
        return;
    }
    const qreal fraction = std::clamp((x - knob.width() / 2.0) / free, 0.0, 1.0);
    const int value = std::max(minimum(), int(std::lround(fraction * maximum())));
    if (value != this->value()) {
        setValue(value);
        emit sliderMoved(value);
    }
}

void FWTOverlaySlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_cell.startTracking()) {
        event->ignore();
        return;
    }
    m_tracking = true;
    setSliderDown(true);
    moveKnobTo(event->position().x());
    update();
}

void FWTOverlaySlider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_tracking || !isEnabled()) {
        return;
    }
    moveKnobTo(event->position().x());
}

void FWTOverlaySlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    m_cell.stopTracking();
    moveKnobTo(event->position().x());
    setSliderDown(false);
    update();
}
