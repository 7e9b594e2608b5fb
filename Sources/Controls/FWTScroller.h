#pragma once

#include "DXScroller.h"

#include <typeinfo>

// The application's light scroll bar (theme 0).
class FWTScroller : public DXScroller {
    Q_OBJECT
public:
    explicit FWTScroller(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Whether the scroll bar may be shown as an overlay over its content: only this class
    // itself may, a subclass (which draws differently) may not.
    bool isCompatibleWithOverlayScrollers() const { return typeid(*this) == typeid(FWTScroller); }

protected:
    void initTheme() override;
};
