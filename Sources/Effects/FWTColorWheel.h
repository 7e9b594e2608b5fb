#pragma once
// The tint wheel of the colour-correction popover: hue round the circle, strength outwards.
// The centre is neutral (all factors 1); a point at hue h and radius t (0 … 1) gives the
// factors 1 − t/2 + t/2·c, c the fully saturated colour of hue h, so the strongest tint
// halves the opposite channels and the tint's saturation is t/2. The mapping is invertible:
// setting the three factors places the marker.
#include <QPointF>
#include <QWidget>

class FWTColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit FWTColorWheel(QWidget* parent = nullptr);

    double redFactor() const { return m_red; }
    double greenFactor() const { return m_green; }
    double blueFactor() const { return m_blue; }
    void setRedFactor(double value);
    void setGreenFactor(double value);
    void setBlueFactor(double value);
    void setFactors(double red, double green, double blue);

    // The maths, for tests: factors for hue and radius, and back.
    static void factorsForHue(double hue, double radius, double* red, double* green, double* blue);
    static void hueForFactors(double red, double green, double blue, double* hue, double* radius);
    // The marker's position in widget coordinates.
    QPointF markerPosition() const;

    QSize sizeHint() const override { return QSize(180, 180); }

signals:
    // The user moved the marker.
    void factorsChanged(double red, double green, double blue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void pick(QPointF position);
    double wheelRadius() const;

    double m_red = 1.0;
    double m_green = 1.0;
    double m_blue = 1.0;
};
