#include "FrameCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace moviekit {

namespace {

// Weights in 0…1 per colour channel and for alpha; `premultiplied` says the source colour
// already carries its alpha.
struct Blend {
    int16_t mode = GraphicsMode::Copy;
    float channel[3] = {1, 1, 1};
    float alpha = 1;
};

Blend blendFor(int16_t mode, RGBColor op) {
    Blend blend;
    blend.mode = mode;
    if (mode == GraphicsMode::StraightAlphaBlend) {
        blend.channel[0] = op.red / 65535.0f;
        blend.channel[1] = op.green / 65535.0f;
        blend.channel[2] = op.blue / 65535.0f;
        blend.alpha = (blend.channel[0] + blend.channel[1] + blend.channel[2]) / 3.0f;
    }
    return blend;
}

// Rounds to the nearest byte (halves up, as lround does for the non-negative values that
// reach here) without a library call: this runs for every channel of every blended pixel.
inline uint8_t toByte(float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// One pixel: s and d point at A,R,G,B bytes.
inline void blendPixel(uint8_t* d, const uint8_t* s, const Blend& blend) {
    switch (blend.mode) {
    case GraphicsMode::StraightAlpha:
        if (s[0] == 255) {
            std::memcpy(d, s, 4);
            return;
        }
        if (s[0] == 0) {
            return;
        }
        break;
    case GraphicsMode::PremulBlackAlpha:
    case GraphicsMode::StraightAlphaBlend:
        break;
    default:
        std::memcpy(d, s, 4);
        return;
    }
    const float sa = s[0] / 255.0f;
    const bool premultiplied = blend.mode == GraphicsMode::PremulBlackAlpha;
    if (d[0] == 255 && !premultiplied) {
        // Over an opaque canvas (the usual case: frames, then skins and media over them) the
        // result stays opaque and each channel is a plain mix.
        for (int c = 0; c < 3; ++c) {
            const float w = sa * blend.channel[c];
            d[c + 1] = toByte(s[c + 1] * w + d[c + 1] * (1 - w));
        }
        return;
    }
    const float da = d[0] / 255.0f;
    // Result alpha and premultiplied colour by the usual "over".
    const float wa = sa * blend.alpha;
    const float outA = wa + da * (1 - wa);
    d[0] = toByte(outA * 255);
    for (int c = 0; c < 3; ++c) {
        const float w = sa * blend.channel[c];
        const float src = premultiplied ? s[c + 1] : s[c + 1] * w;
        const float keep = premultiplied ? (1 - sa) : (1 - w);
        const float colour = src + d[c + 1] * da * keep;
        const float cover = premultiplied ? outA : w + da * keep;
        d[c + 1] = cover > 0 ? toByte(colour / cover) : 0;
    }
}

bool isWholeTranslation(const QTransform& t) {
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

} // namespace

void FrameCompositor::draw(imaging::Bitmap& canvas, const imaging::Bitmap& layer, const QTransform& transform,
                           int16_t graphicsMode, RGBColor opColor) {
    if (canvas.isNull() || layer.isNull()) {
        return;
    }
    const Blend blend = blendFor(graphicsMode, opColor);
    const bool copy = blend.mode != GraphicsMode::StraightAlpha && blend.mode != GraphicsMode::PremulBlackAlpha
                      && blend.mode != GraphicsMode::StraightAlphaBlend;
    if (isWholeTranslation(transform)) {
        const int dx = int(transform.dx());
        const int dy = int(transform.dy());
        const int x0 = std::max(0, dx);
        const int x1 = std::min(canvas.width(), dx + layer.width());
        const int y0 = std::max(0, dy);
        const int y1 = std::min(canvas.height(), dy + layer.height());
        for (int y = y0; y < y1; ++y) {
            uint8_t* d = canvas.scanLine(y) + 4 * x0;
            const uint8_t* s = layer.scanLine(y - dy) + 4 * (x0 - dx);
            if (copy) {
                std::memcpy(d, s, size_t(std::max(0, x1 - x0)) * 4);
                continue;
            }
            for (int x = x0; x < x1; ++x, d += 4, s += 4) {
                blendPixel(d, s, blend);
            }
        }
        return;
    }
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    if (!invertible) {
        return;
    }
    // Only the canvas pixels inside the layer's mapped bounds can be covered.
    const QRectF bounds = transform.mapRect(QRectF(0, 0, layer.width(), layer.height()));
    const int x0 = std::max(0, int(std::floor(bounds.left())));
    const int x1 = std::min(canvas.width(), int(std::ceil(bounds.right())));
    const int y0 = std::max(0, int(std::floor(bounds.top())));
    const int y1 = std::min(canvas.height(), int(std::ceil(bounds.bottom())));
    const int w = layer.width();
    const int h = layer.height();
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = canvas.scanLine(y);
        for (int x = x0; x < x1; ++x) {
            const QPointF p = inverse.map(QPointF(x + 0.5, y + 0.5));
            if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h) {
                continue;
            }
            // Bilinear between the four nearest source pixel centres, edges clamped.
            const double fx = p.x() - 0.5;
            const double fy = p.y() - 0.5;
            const int ix = int(std::floor(fx));
            const int iy = int(std::floor(fy));
            const float ax = float(fx - ix);
            const float ay = float(fy - iy);
            const int xa = std::clamp(ix, 0, w - 1);
            const int xb = std::clamp(ix + 1, 0, w - 1);
            const int ya = std::clamp(iy, 0, h - 1);
            const int yb = std::clamp(iy + 1, 0, h - 1);
            const uint8_t* p00 = layer.scanLine(ya) + 4 * xa;
            const uint8_t* p01 = layer.scanLine(ya) + 4 * xb;
            const uint8_t* p10 = layer.scanLine(yb) + 4 * xa;
            const uint8_t* p11 = layer.scanLine(yb) + 4 * xb;
            uint8_t s[4];
            for (int c = 0; c < 4; ++c) {
                const float top = p00[c] + (p01[c] - p00[c]) * ax;
                const float bottom = p10[c] + (p11[c] - p10[c]) * ax;
                s[c] = toByte(top + (bottom - top) * ay);
            }
            blendPixel(row + 4 * x, s, blend);
        }
    }
}

} // namespace moviekit
