/*
 * Maps pixel layouts to QImage formats and display names, and converts blocks of 8-bit
 * four-channel pixels between layouts. convertPixels chooses a mode (copy, premultiply or
 * unpremultiply) from the two layouts' alpha conventions. pickRow and pickDestination then turn
 * the runtime channel offsets of source and destination into one instantiation of convertRow,
 * whose offsets are compile-time constants. That function pointer is applied row by row with each
 * side's own row stride; identical layouts skip per-pixel work and move bytes directly.
 */
#include "PixelLayout.h"

#include <cstring>

namespace imaging {

QImage::Format qImageFormat(PixelLayout layout) {
    // QImage's 32-bit formats name a native-endian word; these are their little-endian bytes.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel layouts assume a little-endian host");
    switch (layout) {
    case PixelLayout::BGRA:
        return QImage::Format_ARGB32;
    case PixelLayout::BGRAPremultiplied:
        return QImage::Format_ARGB32_Premultiplied;
    case PixelLayout::RGBA:
        return QImage::Format_RGBA8888;
    case PixelLayout::RGBAPremultiplied:
        return QImage::Format_RGBA8888_Premultiplied;
    // Both ARGB layouts fall through to Format_Invalid, because no QImage format has alpha in the
    // first byte here.
    case PixelLayout::ARGB:
    case PixelLayout::ARGBPremultiplied:
        break;
    }
    return QImage::Format_Invalid;
}

const char* layoutName(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::ARGB:
        return "ARGB";
    case PixelLayout::ARGBPremultiplied:
        return "ARGB premultiplied";
    case PixelLayout::BGRA:
        return "BGRA";
    case PixelLayout::BGRAPremultiplied:
        return "BGRA premultiplied";
    case PixelLayout::RGBA:
        return "RGBA";
    case PixelLayout::RGBAPremultiplied:
        break;
    }
    return "RGBA premultiplied";
}

namespace {

// Rounded c·a/255 without a division, exact for all 8-bit c and a.
inline std::uint8_t premultiply(unsigned c, unsigned a) {
    // Worked case c = 128, a = 128: t = 16512, t >> 8 = 64, (16512 + 64) >> 8 = 64, matching
    // 128·128/255 ≈ 64.25 rounded.
    const unsigned t = c * a + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

inline std::uint8_t unpremultiply(unsigned c, unsigned a) {
    if (a == 0)
        return 0;
    // Exact rounding by integer division: c·255/a to nearest, then clamp for c > a.
    const unsigned v = (c * 255u + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255u ? 255u : v);
}

// SR..SA are the byte offsets of r, g, b, a in a source pixel, and DR..DA the same for the
// destination. Alpha is copied unchanged in every mode.
template <int SR, int SG, int SB, int SA, int DR, int DG, int DB, int DA, int Mode>
void convertRow(const std::uint8_t* s, std::uint8_t* d, int width) {
    // Mode 0: copy channels; 1: premultiply; 2: unpremultiply. Written as plain per-pixel code
    // with compile-time offsets so the compiler can vectorise the swizzle.
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        // All four source bytes are read before any destination byte is written, so converting a
        // pixel in place (s == d) still reads the original values.
        const unsigned r = s[SR], g = s[SG], b = s[SB], a = s[SA];
        if constexpr (Mode == 0) {
            d[DR] = static_cast<std::uint8_t>(r);
            d[DG] = static_cast<std::uint8_t>(g);
            d[DB] = static_cast<std::uint8_t>(b);
        } else if constexpr (Mode == 1) {
            d[DR] = premultiply(r, a);
            d[DG] = premultiply(g, a);
            d[DB] = premultiply(b, a);
        } else {
            d[DR] = unpremultiply(r, a);
            d[DG] = unpremultiply(g, a);
            d[DB] = unpremultiply(b, a);
        }
        d[DA] = static_cast<std::uint8_t>(a);
    }
}

using RowFunction = void (*)(const std::uint8_t*, std::uint8_t*, int);

// Classifies the destination by its offsets. Alpha at 0 means ARGB order, red at 2 means BGRA, and
// anything else means RGBA. channelOffsets yields only these three orders.
template <int SR, int SG, int SB, int SA, int Mode>
RowFunction pickDestination(PixelLayout dst) {
    switch (channelOffsets(dst).a) {
    case 0: // ARGB
        return &convertRow<SR, SG, SB, SA, 1, 2, 3, 0, Mode>;
    default:
        break;
    }
    if (channelOffsets(dst).r == 2)
        return &convertRow<SR, SG, SB, SA, 2, 1, 0, 3, Mode>;
    return &convertRow<SR, SG, SB, SA, 0, 1, 2, 3, Mode>;
}

template <int Mode>
RowFunction pickRow(PixelLayout src, PixelLayout dst) {
    // Source order is classified the same way, so 3 source orders × 3 destination orders × 3 modes
    // give the full set of row functions.
    if (channelOffsets(src).a == 0)
        return pickDestination<1, 2, 3, 0, Mode>(dst);
    if (channelOffsets(src).r == 2)
        return pickDestination<2, 1, 0, 3, Mode>(dst);
    return pickDestination<0, 1, 2, 3, Mode>(dst);
}

} // namespace

void convertPixels(const std::uint8_t* src, int srcRowBytes, PixelLayout srcLayout, std::uint8_t* dst, int dstRowBytes,
                   PixelLayout dstLayout, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    // With equal layouts no channel changes, so rows are copied with memmove, which tolerates
    // overlapping buffers.
    if (srcLayout == dstLayout) {
        if (src == dst && srcRowBytes == dstRowBytes)
            return;
        for (int y = 0; y < height; ++y)
            std::memmove(dst + std::ptrdiff_t(y) * dstRowBytes, src + std::ptrdiff_t(y) * srcRowBytes,
                         std::size_t(width) * 4);
        return;
    }
    const bool sp = isPremultiplied(srcLayout), dp = isPremultiplied(dstLayout);
    // Equal alpha conventions give 0 (swizzle only), a premultiplied destination gives 1, and
    // otherwise 2. Example: BGRA to RGBAPremultiplied gives mode 1.
    const int mode = sp == dp ? 0 : (dp ? 1 : 2);
    const RowFunction row = mode == 0   ? pickRow<0>(srcLayout, dstLayout)
                            : mode == 1 ? pickRow<1>(srcLayout, dstLayout)
                                        : pickRow<2>(srcLayout, dstLayout);
    // Row offsets are computed in ptrdiff_t so that y·rowBytes cannot overflow int on tall images.
    for (int y = 0; y < height; ++y)
        row(src + std::ptrdiff_t(y) * srcRowBytes, dst + std::ptrdiff_t(y) * dstRowBytes, width);
}

} // namespace imaging
