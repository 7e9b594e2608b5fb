/*
 * Draws synthetic test pictures with a frame number coded into them, reads that number back, and
 * encodes the pictures as JPEG, PNG or raw YUV 4:2:0. `frame` and `frameNumber` share the band
 * geometry (`bandHeight` and eight equal cells), so a picture drawn by one can be decoded by the
 * other even after lossy compression. The JPEG and PNG paths go through `QImageWriter` on an
 * in-memory buffer.
 */
#include "FakePictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace FakePictures {

namespace {
constexpr int kBits = 8;

// Top sixth of the picture, but never under 8 rows: 240 rows give 40, 30 rows give 8.
int bandHeight(const QSize& size) { return std::max(8, size.height() / 6); }
} // namespace

imaging::Bitmap frame(int number, const QSize& size) {
    imaging::Bitmap out(size.width(), size.height(), imaging::PixelLayout::BGRAPremultiplied,
                        imaging::Bitmap::Contents::Uninitialised);
    const int band = bandHeight(size);
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* row = out.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            std::uint8_t r, g, b;
            if (y < band) {
                // Splits the width into eight equal cells; at width 320 each cell is 40 pixels
                // wide, and number 5 (00000101) lights cells 5 and 7.
                const int bit = x * kBits / size.width();
                const bool on = (number >> (kBits - 1 - bit)) & 1;
                // Video-range black and white (16 and 235), so a decoder that expands to full
                // range still sees clear levels.
                r = g = b = on ? 235 : 16;
            } else {
                // The gradient shifts with the number, so consecutive frames differ in every
                // region, not only in the band.
                r = std::uint8_t((x * 255 / std::max(1, size.width() - 1) + number * 3) & 0xFF);
                g = std::uint8_t(y * 255 / std::max(1, size.height() - 1));
                b = std::uint8_t(128 + 100 * std::sin((x + number * 4) * 0.05));
            }
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            // Opaque alpha makes the premultiplied layout equal to straight colour.
            row[4 * x + 3] = 255;
        }
    }
    return out;
}

int frameNumber(const imaging::Bitmap& picture) {
    if (picture.isNull()) {
        return -1;
    }
    const QSize size(picture.width(), picture.height());
    // Samples the middle row of the band and, below, the centre of each cell, as far from cell
    // edges as possible: width 320 gives x = 20, 60, … 300.
    const int y = bandHeight(size) / 2;
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int x = (2 * bit + 1) * size.width() / (2 * kBits);
        const imaging::Rgba8 p = picture.pixel(x, y);
        const int level = (p.r + p.g + p.b) / 3;
        // Levels above 170 count as 1, 85 or below as 0; anything between makes the whole read
        // fail.
        if (level > 170) {
            number |= 1 << (kBits - 1 - bit);
        } else if (level > 85) {
            return -1;
        }
    }
    return number;
}

namespace {
// Writes into a byte array through a buffer; a failing write leaves the array empty or partial.
QByteArray encode(const imaging::Bitmap& picture, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(picture.asQImage());
    return bytes;
}
} // namespace

QByteArray jpeg(const imaging::Bitmap& picture, int quality) { return encode(picture, "jpeg", quality); }

QByteArray png(const imaging::Bitmap& picture) {
    // Fast compression: the camera sends PNG for captures, where time matters more.
    return encode(picture, "png", 90);
}

QByteArray yuv420(const imaging::Bitmap& picture) {
    const int w = picture.width();
    const int h = picture.height();
    // Full luma plane, then one Cb/Cr pair per 2×2 block: 320×240 gives 76800 + 38400 = 115200
    // bytes.
    QByteArray out(qsizetype(w) * h + qsizetype(w / 2) * (h / 2) * 2, '\0');
    auto* luma = reinterpret_cast<std::uint8_t*>(out.data());
    std::uint8_t* chroma = luma + qsizetype(w) * h;
    auto clamp = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
            // Video-range luma: white (255,255,255) gives 16 + 219 ≈ 235, black gives 16.
            luma[qsizetype(y) * w + x] = clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
        }
    }
    // Each chroma sample averages one 2×2 block of source pixels; an odd last row or column takes
    // no part.
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                const std::uint8_t* row = picture.scanLine(2 * y + dy);
                for (int dx = 0; dx < 2; ++dx) {
                    b += row[4 * (2 * x + dx)];
                    g += row[4 * (2 * x + dx) + 1];
                    r += row[4 * (2 * x + dx) + 2];
                }
            }
            r /= 4;
            g /= 4;
            b /= 4;
            // Cb at even offsets and Cr at odd ones, interleaved in a single plane.
            chroma[(qsizetype(y) * (w / 2) + x) * 2] = clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
            chroma[(qsizetype(y) * (w / 2) + x) * 2 + 1] = clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        }
    }
    return out;
}

} // namespace FakePictures
