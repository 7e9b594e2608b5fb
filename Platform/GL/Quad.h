#pragma once

#include <QPointF>
#include <QRectF>

#include <array>

namespace platform::gl {

// The four corners of one drawn quadrilateral in drawing coordinates, in the order
// top-left, top-right, bottom-right, bottom-left of the picture that is drawn into it. A
// rotated or tilted rectangle is still one quad; the picture follows its corners.
struct Quad {
    std::array<QPointF, 4> corners;

    // (left, top), (right, top), (right, bottom), (left, bottom) of a rectangle whose top is
    // its smaller y (y grows down the picture).
    static Quad fromRect(const QRectF& rect) {
        return Quad{{QPointF(rect.left(), rect.top()), QPointF(rect.right(), rect.top()),
                     QPointF(rect.right(), rect.bottom()), QPointF(rect.left(), rect.bottom())}};
    }
    bool operator==(const Quad&) const = default;
};

} // namespace platform::gl
