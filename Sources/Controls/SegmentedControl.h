#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A row of segments that act as one control: each segment has a label and a width (0 sizes
// it to its label), one of them is selected, and a click selects the segment under the
// pointer and emits selectedSegmentChanged and clicked. Qt has no such control; drawing is
// plain: a rounded frame 1 point wide, a 1-point divider between segments, the selected
// segment filled with the highlight colour.
class SegmentedControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int selectedSegment READ selectedSegment WRITE setSelectedSegment NOTIFY selectedSegmentChanged)
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    int segmentCount() const { return int(m_segments.size()); }
    // Adds or drops segments at the end; new ones have no label and width 0.
    void setSegmentCount(int count);

    QString labelForSegment(int segment) const;
    void setLabel(const QString& label, int segment);

    // The width set for the segment (0: sized to its label); fractions are kept.
    qreal widthForSegment(int segment) const;
    void setWidth(qreal width, int segment);

    // -1 when none is selected.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);

    // Where each segment is drawn, left to right, inside the 1-point frame.
    QList<QRectF> segmentRects() const;
    // The segment under `point`, or -1.
    int segmentAt(const QPointF& point) const;

    QSize sizeHint() const override;

signals:
    void selectedSegmentChanged(int segment);
    // A segment was clicked by the user (also when it already was selected).
    void clicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Segment {
        QString label;
        qreal width = 0;
    };
    qreal drawnWidth(int segment) const;

    QList<Segment> m_segments;
    int m_selected = -1;
};
