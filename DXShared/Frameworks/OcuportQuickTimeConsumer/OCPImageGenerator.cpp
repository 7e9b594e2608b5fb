/*
 * Builds bitmaps from pixel buffers: planar buffers are converted pixel by pixel, flat ones are
 * copied row by row.
 */
#include "OCPImageGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OCPImageGenerator::~OCPImageGenerator() = default;

imaging::Bitmap OCPImageGenerator::newImageFromPixelBuffer(const OCPPixelBuffer& buffer, int orientation) {
    // A buffer with no planes is refused before isPlanar is asked.
    if (buffer.planes.empty()) {
        return {};
    }
    return buffer.isPlanar() ? newImageFromPlanarPixelBuffer(buffer, orientation)
                             : newImageFromFlatPixelBuffer(buffer, orientation);
}

imaging::Bitmap OCPImageGenerator::newImageFromPlanarPixelBuffer(const OCPPixelBuffer& buffer, int) {
    if (buffer.planes.size() < 2 || buffer.width <= 0 || buffer.height <= 0) {
        return {};
    }
    const auto& luma = buffer.planes[0];
    const auto& chroma = buffer.planes[1];
    // The chroma plane must cover half the size on each side; for a 5-pixel width, chroma width 2
    // gives 4 < 5 and is refused.
    if (luma.width < buffer.width || luma.height < buffer.height || chroma.width * 2 < buffer.width
        || chroma.height * 2 < buffer.height) {
        return {};
    }
    imaging::Bitmap out(buffer.width, buffer.height, imaging::PixelLayout::ARGB,
                        imaging::Bitmap::Contents::Uninitialised);
    // Values are clamped to 0–255, then rounded to the nearest byte.
    auto clamp = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (int i = 0; i < buffer.height; ++i) {
        const std::uint8_t* y = luma.data + std::ptrdiff_t(i) * luma.bytesPerRow;
        // Each chroma row serves two luma rows: rows 4 and 5 both read chroma row 2.
        const std::uint8_t* c = chroma.data + std::ptrdiff_t(i / 2) * chroma.bytesPerRow;
        std::uint8_t* o = out.scanLine(i);
        for (int j = 0; j < buffer.width; ++j) {
            const double l = 1.164 * (y[j] - 16);
            // Cb and Cr sit interleaved, one pair per two pixels: pixel 5 reads Cb at byte 4 and
            // Cr at byte 5.
            const double cb = c[(j / 2) * 2] - 128;
            const double cr = c[(j / 2) * 2 + 1] - 128;
            o[4 * j] = 0xFF;
            o[4 * j + 1] = clamp(1.596 * cr + l);
            o[4 * j + 2] = clamp(-0.813 * cr - 0.391 * cb + l);
            o[4 * j + 3] = clamp(2.018 * cb + l);
        }
    }
    return out;
}

imaging::Bitmap OCPImageGenerator::newImageFromFlatPixelBuffer(const OCPPixelBuffer& buffer, int) {
    if (buffer.planes.empty() || buffer.width <= 0 || buffer.height <= 0) {
        return {};
    }
    const auto& plane = buffer.planes[0];
    // The row-stride check keeps each copied row inside its source row.
    if (plane.width < buffer.width || plane.height < buffer.height || plane.bytesPerRow < 4 * buffer.width) {
        return {};
    }
    imaging::Bitmap out(buffer.width, buffer.height, imaging::PixelLayout::BGRAPremultiplied,
                        imaging::Bitmap::Contents::Uninitialised);
    for (int i = 0; i < buffer.height; ++i) {
        // Exactly width·4 bytes are copied per row, so any padding in the source rows is dropped.
        std::memcpy(out.scanLine(i), plane.data + std::ptrdiff_t(i) * plane.bytesPerRow, size_t(buffer.width) * 4);
    }
    return out;
}
