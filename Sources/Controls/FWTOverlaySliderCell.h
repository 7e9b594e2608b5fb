#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>

class QPainter;
class QSlider;

// The drawing of the overlay slider: a track of three images (left cap, stretched middle,
// right cap) and a knob image, loaded from the resources on first draw. The knob runs from
// 0 to the slider's maximum (the minimum is not taken into account).
class FWTOverlaySliderCell {
public:
    FWTOverlaySliderCell() = default;

    // The slider whose value, maximum and enabled state are drawn.
    void setControlView(QSlider* control) { m_control = control; }

    void prepareImages();
    bool imagesLoaded() const { return m_imagesLoaded; }

    // Draws track and knob into `frame`. Never asks for another drawing: the slider repaints
    // when its value, enabled state or highlight changes.
    void drawWithFrame(QPainter& painter, const QRectF& frame);
    void drawBarInside(QPainter& painter, const QRectF& rect, bool flipped);
    void drawKnob(QPainter& painter, const QRectF& knobRect);

    // Where the knob goes in `frame`.
    QRectF knobRect(const QRectF& frame);
    // The knob's x for a free width (frame width - knob width) and the value: free x
    // value / maximum, held at the free width.
    static qreal knobX(qreal frameWidth, qreal knobWidth, double value, double maximum);

    // A drag on an enabled slider: true when it may start.
    bool startTracking();
    void stopTracking();
    bool isHighlighted() const { return m_highlight; }

    // The opacity the track is drawn with and the knob image drawn now.
    qreal trackOpacity() const;
    QImage currentKnobImage() const;

    QImage activeKnob() const { return m_activeKnob; }
    QImage inactiveKnob() const { return m_inactiveKnob; }
    QImage disabledKnob() const { return m_disabledKnob; }

private:
    bool isEnabled() const;

    QPointer<QSlider> m_control;
    QImage m_activeKnob;
    QImage m_inactiveKnob;
    QImage m_disabledKnob;
    QImage m_leftTrack;
    QImage m_middleTrack;
    QImage m_rightTrack;
    bool m_imagesLoaded = false;
    bool m_highlight = false;
};
