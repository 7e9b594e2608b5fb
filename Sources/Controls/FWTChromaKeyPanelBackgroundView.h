#pragma once

#include "DXGradientView.h"

// The background of the chroma-key panel: a grey gradient (white 0.75 to 0.5625) under the
// sidebar texture.
class FWTChromaKeyPanelBackgroundView : public DXGradientView {
    Q_OBJECT
public:
    explicit FWTChromaKeyPanelBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
