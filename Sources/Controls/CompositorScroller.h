#pragma once

#include "DXScroller.h"

#include <typeinfo>

// The dark scroll bar under the compositor and of the timeline (theme 4).
class CompositorScroller : public DXScroller {
    Q_OBJECT
public:
    explicit CompositorScroller(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // As the light scroll bar: this class itself only.
    bool isCompatibleWithOverlayScrollers() const { return typeid(*this) == typeid(CompositorScroller); }

protected:
    void initTheme() override;
};
