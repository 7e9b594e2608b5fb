/*
 * Every segment position comes from segmentRects(), so sizeHint, painting and hit testing agree.
 * Segments are laid out left to right from x = 1, and each is drawnWidth() wide: its set width, or
 * its label's advance plus padding. A 1-point gap separates neighbours. Setters clamp their input,
 * ignore out-of-range indices, and then ask for relayout and repaint. A left click goes through
 * segmentAt() to setSelectedSegment(), which emits only on a real change, and then always emits
 * clicked.
 */
#include "SegmentedControl.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The outer frame takes one point on each side; dividers one point each.
constexpr qreal EdgeWidth = 1.0;
constexpr qreal DividerWidth = 1.0;
// Space added on each side of the label for a segment whose width is 0.
constexpr qreal LabelPadding = 8.0;
} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void SegmentedControl::setSegmentCount(int count) {
    // A negative count becomes 0, and segments are only added or removed at the end. If the
    // selected segment is dropped, the selection becomes -1. For example, with segment 3 selected
    // and a new count of 2, the selection is cleared.
    count = std::max(count, 0);
    while (m_segments.size() < count) {
        m_segments.append(Segment{});
    }
    while (m_segments.size() > count) {
        m_segments.removeLast();
    }
    if (m_selected >= count) {
        m_selected = -1;
    }
    updateGeometry();
    update();
}

QString SegmentedControl::labelForSegment(int segment) const {
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment].label : QString();
}

void SegmentedControl::setLabel(const QString& label, int segment) {
    if (segment < 0 || segment >= m_segments.size()) {
        return;
    }
    m_segments[segment].label = label;
    updateGeometry();
    update();
}

qreal SegmentedControl::widthForSegment(int segment) const {
    return segment >= 0 && segment < m_segments.size() ? m_segments[segment].width : 0.0;
}

void SegmentedControl::setWidth(qreal width, int segment) {
    if (segment < 0 || segment >= m_segments.size()) {
        return;
    }
    // A negative width is clamped to 0, which means the segment is sized to its label.
    m_segments[segment].width = std::max<qreal>(width, 0.0);
    updateGeometry();
    update();
}

void SegmentedControl::setSelectedSegment(int segment) {
    // -1 clears the selection. Out-of-range values and the current value are ignored, so
    // selectedSegmentChanged fires only when the selection really changes.
    if (segment < -1 || segment >= m_segments.size() || segment == m_selected) {
        return;
    }
    m_selected = segment;
    update();
    emit selectedSegmentChanged(segment);
}

qreal SegmentedControl::drawnWidth(int segment) const {
    // There is no bounds check here; callers only pass indices below m_segments.size().
    const Segment& s = m_segments[segment];
    if (s.width > 0) {
        return s.width;
    }
    // For a label that is 30 points wide, this gives 30 + 2 × 8 = 46.
    return QFontMetricsF(font()).horizontalAdvance(s.label) + 2 * LabelPadding;
}

QList<QRectF> SegmentedControl::segmentRects() const {
    QList<QRectF> rects;
    qreal x = EdgeWidth;
    for (int i = 0; i < m_segments.size(); ++i) {
        const qreal w = drawnWidth(i);
        // Each rect sits inside the top and bottom frame edge. With widths 40 and 50, the first
        // rect starts at x = 1 and the second at 1 + 40 + 1 = 42.
        rects.append(QRectF(x, EdgeWidth, w, height() - 2 * EdgeWidth));
        x += w + DividerWidth;
    }
    return rects;
}

int SegmentedControl::segmentAt(const QPointF& point) const {
    const QList<QRectF> rects = segmentRects();
    for (int i = 0; i < rects.size(); ++i) {
        // The divider after a segment belongs to it, so no click falls between two.
        const QRectF hit = rects[i].adjusted(0, -EdgeWidth, DividerWidth, EdgeWidth);
        if (hit.contains(point)) {
            return i;
        }
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const {
    // Two frame edges plus one divider fewer than there are segments. For three 40-point segments:
    // 2 + 2 + 120 = 124.
    qreal width = 2 * EdgeWidth + std::max<qreal>(0, m_segments.size() - 1) * DividerWidth;
    for (int i = 0; i < m_segments.size(); ++i) {
        width += drawnWidth(i);
    }
    // The height is the font height plus 8. The fixed vertical size policy set in the constructor
    // holds it there.
    const int height = int(QFontMetricsF(font()).height()) + 8;
    return QSize(int(std::ceil(width)), height);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-point outline stroke on pixel rows, which keeps it sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 4, 4);
    painter.fillPath(outline, palette().button());

    const QList<QRectF> rects = segmentRects();
    painter.save();
    // Clipping to the rounded outline keeps the highlight fill from covering the corners.
    painter.setClipPath(outline);
    for (int i = 0; i < rects.size(); ++i) {
        const bool selected = i == m_selected;
        if (selected) {
            painter.fillRect(rects[i], palette().highlight());
        }
        painter.setPen(selected ? palette().highlightedText().color() : palette().buttonText().color());
        if (!isEnabled()) {
            painter.setOpacity(0.5);
        }
        painter.drawText(rects[i], Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetricsF(font()).elidedText(m_segments[i].label, Qt::ElideRight, rects[i].width()));
        // Opacity is reset before the divider, so dividers are drawn at full strength even when
        // the control is disabled.
        painter.setOpacity(1.0);
        if (i + 1 < rects.size()) {
            // The divider line is centred in the 1-point gap after this segment and spans the full
            // frame height.
            const qreal x = rects[i].right() + DividerWidth / 2;
            painter.setPen(QPen(palette().mid().color(), DividerWidth));
            painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        }
    }
    painter.restore();
    // The outline is stroked last, over the highlight fills and the divider ends.
    painter.setPen(QPen(palette().mid().color(), EdgeWidth));
    painter.drawPath(outline);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press outside every segment, such as to the right of the last one, is consumed without
    // effect and does not reach QWidget.
    const int segment = segmentAt(event->position());
    if (segment < 0) {
        return;
    }
    setSelectedSegment(segment);
    // clicked is emitted even when the segment was already selected and setSelectedSegment emitted
    // nothing.
    emit clicked(segment);
}
