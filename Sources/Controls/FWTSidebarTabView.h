#pragma once

#include "DXSidebarTabView.h"

// The application's sidebar pages: a darker gradient (white x 0.7 at the top) with the
// "sidebar-texture" image laid over the whole view, over any sliding page too.
class FWTSidebarTabView : public DXSidebarTabView {
    Q_OBJECT
public:
    explicit FWTSidebarTabView(QWidget* parent = nullptr);

protected:
    qreal gradientTopFactor() const override { return 0.7; }
    void paintEvent(QPaintEvent* event) override;
};
