/*
 * A framed box: colours and frame width load from and save to a keyed archive, setters repaint,
 * and painting fills the background, then a ring inside it.
 */
#include "DXBackgroundBox.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

DXBackgroundBox::DXBackgroundBox(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // Sets the content margins to match the default frame width.
    setFrameWidth(m_frameWidth);
}

DXBackgroundBox::DXBackgroundBox(const QVariantMap& archive, QWidget* parent) : DXBackgroundBox(parent) {
    const QVariant background = archive.value(BackgroundColorKey);
    if (background.canConvert<QColor>() && background.value<QColor>().isValid()) {
        m_backgroundColor = background.value<QColor>();
    }
    const QVariant frame = archive.value(FrameColorKey);
    if (frame.canConvert<QColor>() && frame.value<QColor>().isValid()) {
        m_frameColor = frame.value<QColor>();
    }
    bool ok = false;
    // A missing or non-numeric width leaves ok false and keeps the current width.
    const double width = archive.value(FrameWidthKey).toDouble(&ok);
    setFrameWidth(ok ? width : m_frameWidth);
}

void DXBackgroundBox::encodeWithCoder(QVariantMap& archive) const {
    archive.insert(BackgroundColorKey, m_backgroundColor);
    archive.insert(FrameColorKey, m_frameColor);
    archive.insert(FrameWidthKey, m_frameWidth);
}

void DXBackgroundBox::setBackgroundColor(const QColor& color) {
    if (color == m_backgroundColor) {
        return;
    }
    m_backgroundColor = color;
    update();
}

void DXBackgroundBox::setFrameColor(const QColor& color) {
    if (color == m_frameColor) {
        return;
    }
    m_frameColor = color;
    update();
}

void DXBackgroundBox::setFrameWidth(double width) {
    m_frameWidth = width;
    // Margins round up so content never overlaps a fractional frame: width 1.5 gives 2 on every
    // side.
    const int margin = int(std::ceil(width));
    setContentsMargins(margin, margin, margin, margin);
    update();
}

QRectF DXBackgroundBox::backgroundRect(const QRectF& bounds) {
    QRectF r = bounds;
    // A thin box becomes a 1-point line centred vertically: height 4 gives y 1.5, height 1.
    if (r.height() <= 5.0) {
        r.setY(r.height() / 2.0 - 0.5);
        r.setHeight(1.0);
    }
    return r;
}

void DXBackgroundBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF r = backgroundRect(QRectF(rect()));
    painter.fillRect(r, m_backgroundColor);
    // The frame lies inside the rectangle, `frameWidth` wide on every side.
    const qreal w = std::min<qreal>(m_frameWidth, std::min(r.width(), r.height()) / 2.0);
    if (w > 0) {
        QPainterPath frame;
        // Odd-even filling of outer and inset rectangles leaves only the band between; capping w
        // at half the shorter side gives a 1-high separator w 0.5.
        frame.setFillRule(Qt::OddEvenFill);
        frame.addRect(r);
        frame.addRect(r.adjusted(w, w, -w, -w));
        painter.fillPath(frame, m_frameColor);
    }
}
