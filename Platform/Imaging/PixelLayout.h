#pragma once

#include <QImage>

#include <cstdint>

namespace imaging {

// The byte order of a 32-bit pixel in memory and whether its colour is premultiplied by alpha.
// The name lists the bytes in address order: ARGB is A,R,G,B (the captured-frame layout),
// BGRA is B,G,R,A (QImage::Format_ARGB32 on little-endian machines), RGBA is R,G,B,A.
enum class PixelLayout : std::uint8_t {
    ARGB,
    ARGBPremultiplied,
    BGRA,
    BGRAPremultiplied,
    RGBA,
    RGBAPremultiplied,
};

// Byte offsets of each channel inside one pixel.
struct ChannelOffsets {
    int r;
    int g;
    int b;
    int a;
};

constexpr ChannelOffsets channelOffsets(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::ARGB:
    case PixelLayout::ARGBPremultiplied:
        return {1, 2, 3, 0};
    case PixelLayout::BGRA:
    case PixelLayout::BGRAPremultiplied:
        return {2, 1, 0, 3};
    case PixelLayout::RGBA:
    case PixelLayout::RGBAPremultiplied:
        break;
    }
    return {0, 1, 2, 3};
}

constexpr bool isPremultiplied(PixelLayout layout) {
    return layout == PixelLayout::ARGBPremultiplied || layout == PixelLayout::BGRAPremultiplied
           || layout == PixelLayout::RGBAPremultiplied;
}

// The same byte order with the other alpha convention.
constexpr PixelLayout withPremultiplied(PixelLayout layout, bool premultiplied) {
    switch (layout) {
    case PixelLayout::ARGB:
    case PixelLayout::ARGBPremultiplied:
        return premultiplied ? PixelLayout::ARGBPremultiplied : PixelLayout::ARGB;
    case PixelLayout::BGRA:
    case PixelLayout::BGRAPremultiplied:
        return premultiplied ? PixelLayout::BGRAPremultiplied : PixelLayout::BGRA;
    case PixelLayout::RGBA:
    case PixelLayout::RGBAPremultiplied:
        break;
    }
    return premultiplied ? PixelLayout::RGBAPremultiplied : PixelLayout::RGBA;
}

// The QImage format with exactly these bytes, or QImage::Format_Invalid (ARGB has none).
QImage::Format qImageFormat(PixelLayout layout);

// "ARGB", "BGRA premultiplied", ...: for messages and test names.
const char* layoutName(PixelLayout layout);

// Converts a w×h block between any two layouts (swizzle, premultiply, unpremultiply).
// Premultiplying rounds c·a/255 to nearest; unpremultiplying rounds c·255/a to nearest and
// clamps to 255, and gives 0 where alpha is 0. Source and destination may be the same
// memory when the row bytes match.
void convertPixels(const std::uint8_t* src, int srcRowBytes, PixelLayout srcLayout, std::uint8_t* dst, int dstRowBytes,
                   PixelLayout dstLayout, int width, int height);

} // namespace imaging
