/*
 * Draws the overlay slider from six images looked up by name on first use: a track of left cap,
 * stretched middle and right cap, and one of three knob images picked by the slider's enabled
 * state and by the highlight that startTracking and stopTracking set. knobRect places the knob
 * from the slider's value and maximum through knobX, and drawWithFrame paints the track first and
 * then the knob inside that rectangle.
 */
#include "FWTOverlaySliderCell.h"

#include "DXNamedImage.h"

#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

void FWTOverlaySliderCell::prepareImages() {
    m_activeKnob = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderKnobPressed"));
    m_inactiveKnob = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderKnobNormal"));
    m_disabledKnob = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderKnobDisabled"));
    m_leftTrack = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderTrackLeft"));
    m_middleTrack = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderTrackMiddle"));
    m_rightTrack = DXNamedImage::imageNamed(QStringLiteral("OverlaySliderTrackRight"));
    m_imagesLoaded = true;
}

// Without a slider, or once the slider is destroyed and the QPointer turns null, the cell counts
// as enabled.
bool FWTOverlaySliderCell::isEnabled() const { return !m_control || m_control->isEnabled(); }

qreal FWTOverlaySliderCell::knobX(qreal frameWidth, qreal knobWidth, double value, double maximum) {
    const qreal free = frameWidth - knobWidth;
    // Computed in float and held at the free width: frame 120, knob 20, value 50 and maximum 100
    // give 100 x 0.5 = 50, while value 150 would give 150 and is held at 100. A zero maximum puts
    // the knob at 0.
    const qreal x = maximum == 0.0 ? 0.0 : free * qreal(float(value) / float(maximum));
    return std::min(x, free);
}

QRectF FWTOverlaySliderCell::knobRect(const QRectF& frame) {
    if (!m_imagesLoaded) {
        prepareImages();
    }
    // The pressed knob's size serves for every state; a missing image gives a zero-size rectangle.
    const QSizeF knob = m_activeKnob.isNull() ? QSizeF() : QSizeF(m_activeKnob.size());
    const double value = m_control ? m_control->value() : 0.0;
    const double maximum = m_control ? m_control->maximum() : 0.0;
    return QRectF(knobX(frame.width(), knob.width(), value, maximum), frame.y(), knob.width(), knob.height());
}

void FWTOverlaySliderCell::drawWithFrame(QPainter& painter, const QRectF& frame) {
    drawBarInside(painter, frame, true);
    drawKnob(painter, knobRect(frame));
}

qreal FWTOverlaySliderCell::trackOpacity() const { return isEnabled() ? 1.0 : 0.5; }

void FWTOverlaySliderCell::drawBarInside(QPainter& painter, const QRectF& rect, bool /*flipped*/) {
    if (!m_imagesLoaded) {
        prepareImages();
    }
    // save and restore keep the track's opacity from reaching the knob drawn after it.
    painter.save();
    painter.setOpacity(trackOpacity());
    const qreal left = m_leftTrack.isNull() ? 0.0 : m_leftTrack.width();
    const qreal right = m_rightTrack.isNull() ? 0.0 : m_rightTrack.width();
    const qreal y = rect.y();
    const qreal h = rect.height();
    const qreal w = rect.width();
    // The track starts at the control's left edge, whatever the rectangle's x.
    if (!m_leftTrack.isNull()) {
        painter.drawImage(QRectF(0, y, left, h), m_leftTrack);
    }
    if (!m_rightTrack.isNull()) {
        painter.drawImage(QRectF(w - right, y, right, h), m_rightTrack);
    }
    // The middle is skipped when the two caps already take up the whole width.
    if (!m_middleTrack.isNull() && w - right - left > 0) {
        painter.drawImage(QRectF(left, y, w - right - left, h), m_middleTrack);
    }
    painter.restore();
}

QImage FWTOverlaySliderCell::currentKnobImage() const {
    if (!isEnabled()) {
        return m_disabledKnob;
    }
    return m_highlight ? m_activeKnob : m_inactiveKnob;
}

void FWTOverlaySliderCell::drawKnob(QPainter& painter, const QRectF& knobRect) {
    if (!m_imagesLoaded) {
        prepareImages();
    }
    const QImage image = currentKnobImage();
    if (image.isNull()) {
        return;
    }
    // Centers the image in the rectangle, cut to whole points: a 20-wide rectangle and a 15-wide
    // image give an offset of 2.
    const qreal x = knobRect.x() + std::trunc((knobRect.width() - image.width()) * 0.5);
    const qreal y = knobRect.y() + std::trunc((knobRect.height() - image.height()) * 0.5);
    painter.drawImage(QPointF(x, y), image);
}

bool FWTOverlaySliderCell::startTracking() {
    if (!isEnabled()) {
        return false;
    }
    m_highlight = true;
    return true;
}

void FWTOverlaySliderCell::stopTracking() {
    if (!isEnabled()) {
        return;
    }
    m_highlight = false;
}
