/*
 * A widget that paints a hue disc and turns a point on it into three channel factors. The factors
 * m_red, m_green and m_blue are its only state. Every setter ends in setFactors, which stores them
 * and repaints. Only pick and a double click also emit factorsChanged. The marker is not stored:
 * each paint derives it from the factors through hueForFactors, so outside changes move it as
 * well.
 */
#include "FWTColorWheel.h"

#include "FWTColorNaming.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

} // namespace

FWTColorWheel::FWTColorWheel(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 120); }

void FWTColorWheel::factorsForHue(double hue, double radius, double* red, double* green, double* blue) {
    // The double fmod wraps any hue, negative ones too, into [0, 1): −0.25 gives −0.25, then 0.75,
    // then 0.75; 1.0 gives 0.
    const QColor c = QColor::fromHsvF(float(std::fmod(std::fmod(hue, 1.0) + 1.0, 1.0)), 1.0f, 1.0f);
    // Because t is clamped, each factor stays in [0.5, 1]. For example, hue 0 (red) at t = 1 gives
    // red 1, green 0.5, blue 0.5.
    const double t = std::clamp(radius, 0.0, 1.0);
    *red = 1.0 - t / 2.0 + t / 2.0 * c.redF();
    *green = 1.0 - t / 2.0 + t / 2.0 * c.greenF();
    *blue = 1.0 - t / 2.0 + t / 2.0 * c.blueF();
}

void FWTColorWheel::hueForFactors(double red, double green, double blue, double* hue, double* radius) {
    double s = 0;
    // Doubling the saturation undoes the t/2 of factorsForHue, and the clamp keeps the marker on
    // or inside the rim.
    FWTColorNaming::hueSaturation(red, green, blue, hue, &s);
    *radius = std::clamp(2.0 * s, 0.0, 1.0);
}

// These setters do not emit factorsChanged, so setting factors from outside does not echo back as
// a user change.
void FWTColorWheel::setRedFactor(double value) { setFactors(value, m_green, m_blue); }
void FWTColorWheel::setGreenFactor(double value) { setFactors(m_red, value, m_blue); }
void FWTColorWheel::setBlueFactor(double value) { setFactors(m_red, m_green, value); }

void FWTColorWheel::setFactors(double red, double green, double blue) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    update();
}

// The 6-pixel margin keeps a marker at the rim, drawn with radius 6, inside the widget. The floor
// of 1 stops pick from dividing by zero or a negative number. For example, 180×180 gives 84.
double FWTColorWheel::wheelRadius() const { return std::max(1.0, std::min(width(), height()) / 2.0 - 6.0); }

QPointF FWTColorWheel::markerPosition() const {
    double hue = 0, radius = 0;
    hueForFactors(m_red, m_green, m_blue, &hue, &radius);
    const double angle = hue * 2 * Pi;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Hue runs anticlockwise from the right, as on the painted wheel.
    return centre + QPointF(std::cos(angle), -std::sin(angle)) * radius * wheelRadius();
}

void FWTColorWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double r = wheelRadius();
    // The conical gradient starts at angle 0 (the right) and runs anticlockwise, as markerPosition
    // and pick assume.
    QConicalGradient hues(centre, 0);
    for (int i = 0; i <= 12; ++i) {
        // The tint of full strength at each hue, as the factors show it.
        double red = 0, green = 0, blue = 0;
        // There are thirteen stops 30° apart. The last one, hue 1.0, wraps to hue 0, so the circle
        // closes without a seam.
        factorsForHue(i / 12.0, 1.0, &red, &green, &blue);
        hues.setColorAt(i / 12.0, QColor::fromRgbF(float(red), float(green), float(blue)));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(hues);
    painter.drawEllipse(centre, r, r);
    // The white fade is opaque at the centre and clear at the rim, so the centre shows as neutral,
    // matching factors 1, 1, 1.
    QRadialGradient fade(centre, r);
    fade.setColorAt(0, QColor(255, 255, 255, 255));
    fade.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(fade);
    painter.drawEllipse(centre, r, r);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, r, r);
    // The black ring with a white ring inside keeps the marker visible on both light and dark
    // tints.
    const QPointF marker = markerPosition();
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(marker, 6, 6);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(marker, 4, 4);
}

void FWTColorWheel::pick(QPointF position) {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF d = position - centre;
    // Points outside the disc land on the rim.
    const double radius = std::min(1.0, std::hypot(d.x(), d.y()) / wheelRadius());
    // y is negated because widget y grows downward. atan2's (−π, π] is shifted into [0, 2π). For
    // example, a point straight above the centre gives π/2, which is hue 0.25.
    double angle = std::atan2(-d.y(), d.x());
    if (angle < 0)
        angle += 2 * Pi;
    double red = 0, green = 0, blue = 0;
    factorsForHue(angle / (2 * Pi), radius, &red, &green, &blue);
    // The factors are stored before the signal, so receivers that read them back see the new
    // values.
    setFactors(red, green, blue);
    emit factorsChanged(red, green, blue);
}

void FWTColorWheel::mousePressEvent(QMouseEvent* event) { pick(event->position()); }
void FWTColorWheel::mouseMoveEvent(QMouseEvent* event) {
    // A drag moves the marker only while the left button is held.
    if (event->buttons() & Qt::LeftButton)
        pick(event->position());
}

void FWTColorWheel::mouseDoubleClickEvent(QMouseEvent*) {
    // A double click goes back to neutral.
    setFactors(1.0, 1.0, 1.0);
    // Qt delivers a press before the double click, so the marker jumps to the click and then back
    // to the centre.
    emit factorsChanged(1.0, 1.0, 1.0);
}
