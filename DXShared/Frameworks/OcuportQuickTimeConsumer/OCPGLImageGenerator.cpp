/*
 * Converts a 4:2:0 picture, given as a luma plane and an interleaved Cb/Cr plane, into a BGRA
 * bitmap with optional rotation, using integer lookup tables built once per generator. The
 * constructor fills five tables of 16.16 fixed-point contributions. convert looks up each chroma
 * pair once for every two pixels, adds the luma term, rounds and clamps the sum to a byte, and
 * writes through a start offset and two steps chosen by the orientation. Both public entry points
 * check their input and end in convert.
 */
#include "OCPGLImageGenerator.h"

#include <cmath>

namespace {

constexpr double kScale = 65536.0;

// Scales to 16.16 fixed point with rounding; for example, 1.5 becomes 98304.
std::int32_t fixed(double v) { return static_cast<std::int32_t>(std::lround(v * kScale)); }

// Adds half of 65536 before shifting so the result rounds to nearest, then clamps it to 0…255.
// Example: 98304 + 32768 = 131072, and shifting right by 16 gives 2.
inline std::uint8_t toByte(std::int32_t v) {
    v = (v + (1 << 15)) >> 16;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace

// Example: Y = 16 gives f ≈ 0.0627 and a luma term of about 0.07 output units, so video black maps
// to 0. Cb or Cr = 128 gives chroma terms under one unit.
OCPGLImageGenerator::OCPGLImageGenerator() {
    for (int v = 0; v < 256; ++v) {
        const double f = v / 255.0;
        m_luma[v] = fixed(255.0 * (1.1643 * f - 0.07276875));
        m_redCr[v] = fixed(255.0 * 1.2802 * (f - 0.5));
        m_greenCb[v] = fixed(255.0 * -0.214821 * (f - 0.5));
        m_greenCr[v] = fixed(255.0 * -0.380589 * (f - 0.5));
        m_blueCb[v] = fixed(255.0 * 2.127982 * (f - 0.5));
    }
}

imaging::Bitmap OCPGLImageGenerator::newImageFromYUV420WithY(const std::uint8_t* y, const std::uint8_t* cbcr, int width,
                                                             int height, int orientation) {
    // Tightly packed planes: both strides equal the width, because a chroma row of width/2 pairs
    // also holds width bytes.
    return convert(y, width, cbcr, width, width, height, orientation);
}

imaging::Bitmap OCPGLImageGenerator::newImageFromPlanarPixelBuffer(const OCPPixelBuffer& buffer, int orientation) {
    // Rejects buffers with fewer than two planes, or whose planes are not full-size luma and
    // half-size chroma. A chroma row must hold 2·width bytes because Cb and Cr alternate.
    if (buffer.planes.size() < 2) {
        return {};
    }
    const auto& luma = buffer.planes[0];
    const auto& chroma = buffer.planes[1];
    if (luma.width != buffer.width || luma.height != buffer.height || chroma.width * 2 != buffer.width
        || chroma.height * 2 != buffer.height || luma.bytesPerRow < luma.width
        || chroma.bytesPerRow < 2 * chroma.width) {
        return {};
    }
    return convert(luma.data, luma.bytesPerRow, chroma.data, chroma.bytesPerRow, buffer.width, buffer.height,
                   orientation);
}

imaging::Bitmap OCPGLImageGenerator::convert(const std::uint8_t* y, int yStride, const std::uint8_t* cbcr, int cStride,
                                             int width, int height, int orientation) {
    // Odd sizes are rejected because each chroma pair covers a 2×2 block of pixels.
    if (!y || !cbcr || width <= 0 || height <= 0 || width % 2 || height % 2) {
        return {};
    }
    const bool turned = orientation == 2 || orientation == 3;
    const int outWidth = turned ? height : width;
    const int outHeight = turned ? width : height;
    imaging::Bitmap out(outWidth, outHeight, imaging::PixelLayout::BGRAPremultiplied,
                        imaging::Bitmap::Contents::Uninitialised);
    std::uint8_t* base = out.data();
    const std::ptrdiff_t rowBytes = out.rowBytes();

    // Where picture pixel (col, row) lands: a start and a step along the row and down it.
    std::ptrdiff_t origin = 0;
    std::ptrdiff_t stepCol = 4;
    std::ptrdiff_t stepRow = rowBytes;
    // Example, orientation 2 with a 4×2 picture: the output is 2×4 and starts at its last row.
    // Each step along a picture row moves up one output row, and each next picture row moves one
    // output pixel to the right.
    switch (orientation) {
    case 1: // out(x, y) = pic(w−1−x, h−1−y)
        origin = (outHeight - 1) * rowBytes + (outWidth - 1) * 4;
        stepCol = -4;
        stepRow = -rowBytes;
        break;
    case 2: // out(x, y) = pic(w−1−y, x): the right edge becomes the top row
        origin = (outHeight - 1) * rowBytes;
        stepCol = -rowBytes;
        stepRow = 4;
        break;
    case 3: // out(x, y) = pic(y, h−1−x): the left edge becomes the top row
        origin = (outWidth - 1) * 4;
        stepCol = rowBytes;
        stepRow = -4;
        break;
    default:
        break;
    }

    for (int row = 0; row < height; ++row) {
        const std::uint8_t* yRow = y + std::ptrdiff_t(row) * yStride;
        // Rows 2k and 2k+1 share chroma row k. Bytes col and col+1 hold the Cb and Cr that pixels
        // col and col+1 share.
        const std::uint8_t* cRow = cbcr + std::ptrdiff_t(row / 2) * cStride;
        std::uint8_t* o = base + origin + row * stepRow;
        for (int col = 0; col < width; col += 2) {
            const int cb = cRow[col];
            const int cr = cRow[col + 1];
            const std::int32_t r = m_redCr[cr];
            const std::int32_t g = m_greenCb[cb] + m_greenCr[cr];
            const std::int32_t b = m_blueCb[cb];
            for (int k = 0; k < 2; ++k) {
                const std::int32_t l = m_luma[yRow[col + k]];
                // Writes B, G, R and then opaque alpha to match the BGRA layout. With alpha at
                // 255, premultiplied and straight values are the same.
                o[0] = toByte(l + b);
                o[1] = toByte(l + g);
                o[2] = toByte(l + r);
                o[3] = 0xFF;
                o += stepCol;
            }
        }
    }
    return out;
}
