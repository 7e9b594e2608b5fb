/*
 * Resizes every segment to an equal share of the control's width whenever the control is resized.
 */
#include "FWTEqualWidthSegmentedControl.h"

#include <QResizeEvent>

FWTEqualWidthSegmentedControl::FWTEqualWidthSegmentedControl(QWidget* parent) : SegmentedControl(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FWTEqualWidthSegmentedControl::layoutSegmentsForControlWidth(qreal width) {
    const int n = segmentCount();
    if (n == 0) {
        return;
    }
    // For example, width 100 with 3 segments gives (100 - 2 - 2) / 3 = 32 each.
    const qreal segmentWidth = (width - 2.0 - (n - 1)) / n;
    if (segmentWidth <= 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        setWidth(segmentWidth, i);
    }
}

void FWTEqualWidthSegmentedControl::resizeEvent(QResizeEvent* event) {
    SegmentedControl::resizeEvent(event);
    layoutSegmentsForControlWidth(event->size().width());
}
