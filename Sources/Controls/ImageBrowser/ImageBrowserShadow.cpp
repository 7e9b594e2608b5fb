/*
 * Makes soft drop shadows. The picture is drawn into a transparent image padded by margin() on
 * every side. Its alpha is copied into integers and blurred by three horizontal-then-vertical box
 * passes. The result is filled with the colour as premultiplied pixels. Results are stored in
 * QPixmapCache under a key of the picture key, the radius in points and the colour, so repeated
 * paints skip the blur.
 */
#include "ImageBrowserShadow.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ImageBrowserShadow {

// A radius of 2.5 device pixels gives ceil(2.5) + 1 = 4.
int margin(qreal blurRadius) { return int(std::ceil(blurRadius)) + 1; }

namespace {

// One box-blur pass over the alpha bytes along rows (step 1) or columns (step = stride).
void boxBlur(std::vector<int>& alpha, int width, int height, int radius, bool horizontal) {
    // A sliding-window sum: samples outside the line count as zero, so edges fade toward
    // transparent. Results go to `line` first so that later sums still read unblurred values. For
    // radius 1, [0, 255, 0] becomes [85, 85, 85].
    std::vector<int> line(size_t(std::max(width, height)));
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> int& {
            return horizontal ? alpha[size_t(l * width + i)] : alpha[size_t(i * width + l)];
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? at(i) : 0;
        }
        for (int i = 0; i < length; ++i) {
            line[size_t(i)] = sum / window;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0 && out < length) ? at(out) : 0;
            sum += (in < length) ? at(in) : 0;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = line[size_t(i)];
        }
    }
}

} // namespace

QPixmap shadowFor(const QPixmap& picture, const QString& pictureKey, qreal blurRadius, const QColor& color) {
    if (picture.isNull()) {
        return {};
    }
    // The key is built before the radius is scaled to device pixels.
    const QString key = QStringLiteral("dxib-shadow/%1/%2/%3").arg(pictureKey).arg(blurRadius).arg(color.rgba());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    const qreal ratio = picture.devicePixelRatio();
    // The blur works in device pixels, so at a ratio of 2 a radius of 3 becomes 6 and the margin
    // 7.
    blurRadius *= ratio;
    const int m = margin(blurRadius);
    const int w = picture.width() + 2 * m;
    const int h = picture.height() + 2 * m;
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        // The painter is ended by the closing brace before the scanlines are read.
        p.drawPixmap(QRect(m, m, picture.width(), picture.height()), picture);
    }
    std::vector<int> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[size_t(y * w + x)] = qAlpha(row[x]);
        }
    }
    // Three box passes approach a Gaussian whose reach is the blur radius.
    const int radius = std::max(1, int(std::lround(blurRadius / 3.0 * 1.5)));
    // For a blur radius of 6 device pixels the box radius is 3, a 7-wide window run three times
    // per axis.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, w, h, radius, true);
        boxBlur(alpha, w, h, radius, false);
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const int r = color.red(), g = color.green(), b = color.blue(), a = color.alpha();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // k scales the blurred alpha by the colour's alpha, and each channel is multiplied by
            // k / 255 to give the premultiplied form the image format needs. Black at alpha 128
            // over full alpha gives k = 128.
            const int k = alpha[size_t(y * w + x)] * a / 255;
            row[x] = qRgba(r * k / 255, g * k / 255, b * k / 255, k);
        }
    }
    QPixmap result = QPixmap::fromImage(shadow);
    // With the ratio set, the pixmap draws at the picture's logical size plus margin / ratio on
    // each side.
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace ImageBrowserShadow
