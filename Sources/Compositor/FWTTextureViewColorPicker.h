#pragma once
// A texture view that works as an eyedropper: a click reports the colour of the unfiltered
// picture under the mouse (the key-colour picker of the compositing panel).
#include "DXOpenGLTextureView.h"

#include "Color.h"

#include <functional>

class FWTTextureViewColorPicker : public DXOpenGLTextureView {
    Q_OBJECT
public:
    explicit FWTTextureViewColorPicker(QWidget* parent = nullptr);

    using Delegate = std::function<void(const imaging::Color&)>;
    // userDidPickedColor: told the picked colour; clicks outside the picture tell nothing.
    void setColorPickerDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    bool useProcessedVideoFrame() const override { return false; }

    // The colour under a point of the view (view points); none outside the picture.
    std::optional<imaging::Color> colorAtViewPoint(QPointF point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Delegate m_delegate;
    bool m_mouseIsDown = false;
};
