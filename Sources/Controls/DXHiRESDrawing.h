#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

// A picture at two densities: a 1x and a 2x bitmap of the same point size.
struct DXHighResolutionImage {
    QSizeF size;                   // in points
    QList<QImage> representations; // 1x first, then 2x (device pixel ratio 2)

    // The representation for a screen of `devicePixelRatio`.
    QImage bestRepresentation(qreal devicePixelRatio) const;
};

namespace DXHiRESDrawing {

// Draws the picture twice with `draw`, which paints in points: into a 1x sRGB bitmap of the
// whole pixels of `size`, and into a 2x bitmap of twice as many pixels each way (a
// 10.5 x 20 point image has 10 x 20 and 21 x 40 pixels). `draw` must paint the same picture
// both times. Nothing for a size without whole pixels.
std::optional<DXHighResolutionImage> highResolutionImageWithSize(const QSizeF& size,
                                                                 const std::function<void(QPainter&)>& draw);

} // namespace DXHiRESDrawing
