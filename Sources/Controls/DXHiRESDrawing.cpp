/*
 * Renders a caller's drawing function into a transparent 1x and 2x sRGB bitmap and chooses between
 * them by screen density. highResolutionImageWithSize truncates the point size to whole pixels,
 * draws each bitmap through drawnBitmap and stores the 1x one first, so bestRepresentation can
 * pick by index.
 */
#include "DXHiRESDrawing.h"

#include <QColorSpace>
#include <QPainter>

#include <cmath>

QImage DXHighResolutionImage::bestRepresentation(qreal devicePixelRatio) const {
    if (representations.isEmpty()) {
        return {};
    }
    // Any ratio above 1 takes the second bitmap when there is one, so a 1.5 screen also gets the
    // 2x image.
    return devicePixelRatio > 1.0 && representations.size() > 1 ? representations[1] : representations[0];
}

namespace {

QImage drawnBitmap(int width, int height, qreal scale, const std::function<void(QPainter&)>& draw) {
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    bitmap.setColorSpace(QColorSpace::SRgb);
    // The new image's memory is not initialised, so it is cleared first; areas `draw` leaves
    // untouched stay see-through.
    bitmap.fill(Qt::transparent);
    // With a ratio of 2 the painter works in points, so the same `draw` fills the doubled bitmap.
    bitmap.setDevicePixelRatio(scale);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return bitmap;
}

} // namespace

std::optional<DXHighResolutionImage>
DXHiRESDrawing::highResolutionImageWithSize(const QSizeF& size, const std::function<void(QPainter&)>& draw) {
    const int width = int(std::trunc(size.width()));
    const int height = int(std::trunc(size.height()));
    // A size such as 0.6 x 10 truncates to a width of 0 and yields nothing.
    if (width <= 0 || height <= 0 || !draw) {
        return std::nullopt;
    }
    DXHighResolutionImage image;
    image.size = size;
    image.representations.append(drawnBitmap(width, height, 1.0, draw));
    // Doubling before truncating keeps half points: 10.5 points become 21 pixels, not 20.
    const int width2x = int(std::trunc(size.width() * 2.0));
    const int height2x = int(std::trunc(size.height() * 2.0));
    image.representations.append(drawnBitmap(width2x, height2x, 2.0, draw));
    return image;
}
