#pragma once

#include "FWTOverlaySliderCell.h"

#include <QSlider>

// A slider drawn entirely from images, 23 points high whatever its layout asks, for dark
// surfaces such as the video. A click moves the knob there at once, also in a window that is
// not active; a disabled slider ignores the mouse.
class FWTOverlaySlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int Height = 23;

    explicit FWTOverlaySlider(QWidget* parent = nullptr);

    FWTOverlaySliderCell& cell() { return m_cell; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void moveKnobTo(qreal x);

    FWTOverlaySliderCell m_cell;
    bool m_tracking = false;
};
