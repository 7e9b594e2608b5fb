#pragma once

#include "SegmentedControl.h"

// A segmented control whose segments are always equally wide and together fill the control,
// whenever its size changes.
class FWTEqualWidthSegmentedControl : public SegmentedControl {
    Q_OBJECT
public:
    explicit FWTEqualWidthSegmentedControl(QWidget* parent = nullptr);

    // Gives every segment the width (width - 2 - (n - 1)) / n: two points of outer edge and
    // one point per divider. Leaves the widths as they are when that is not above 0 or when
    // there are no segments.
    void layoutSegmentsForControlWidth(qreal width);

protected:
    void resizeEvent(QResizeEvent* event) override;
};
