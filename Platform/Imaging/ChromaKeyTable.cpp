/*
 * Builds the chroma key lookup table and keys rows of 8-bit pixels with it. build() fills every
 * entry from the key and the two distance thresholds. apply() then reads one table alpha per pixel
 * through alphaFor, so it returns false until build() has run.
 */
#include "ChromaKeyTable.h"

#include <cmath>

namespace imaging {

void ChromaKeyTable::build(const Color& key, int range, int feather) {
    // Reassigning zeroes any earlier table, so a rebuild never keeps stale entries.
    m_entries.assign(std::size_t(Size) * 4, 0);
    const int kr = int(std::lround(key.r * 255.0));
    const int kg = int(std::lround(key.g * 255.0));
    const int kb = int(std::lround(key.b * 255.0));
    // Squared distances avoid a square root; long long keeps (range + feather)² from overflowing.
    const long long inner = (long long)range * range;
    const long long outer = (long long)(range + feather) * (range + feather);
    // With no feather the ramp is never used; avoid dividing by zero all the same.
    const float step = outer > inner ? 255.0f / float(outer - inner) : 0.0f;
    std::uint8_t* e = m_entries.data();
    for (int i = 0; i < Width; ++i) {
        for (int j = 0; j < Width; ++j) {
            for (int k = 0; k < Width; ++k, e += 4) {
                const long long dr = 8 * k - kr, dg = 8 * j - kg, db = 8 * i - kb;
                const long long d = dr * dr + dg * dg + db * db;
                int alpha = 0;
                // Example: range 10 and feather 10 give inner 100, outer 400 and step 0.85, so d =
                // 250 gives alpha 127.
                if (d > outer)
                    alpha = 255;
                else if (d > inner)
                    alpha = int(float(d - inner) * step);
                e[0] = std::uint8_t(8 * k);
                e[1] = std::uint8_t(8 * j);
                e[2] = std::uint8_t(8 * i);
                e[3] = std::uint8_t(alpha);
            }
        }
    }
}

bool ChromaKeyTable::apply(const std::uint8_t* in, int inRowBytes, PixelLayout inLayout, std::uint8_t* out,
                           int outRowBytes, PixelLayout outLayout, int width, int height) const {
    // Accepts only layouts with alpha at byte 0 or red at byte 2.
    auto supported = [](PixelLayout l) { return channelOffsets(l).a == 0 || channelOffsets(l).r == 2; };
    if (!isBuilt() || !supported(inLayout) || !supported(outLayout))
        return false;
    const ChannelOffsets si = channelOffsets(inLayout), so = channelOffsets(outLayout);
    for (int y = 0; y < height; ++y) {
        // Row offsets are widened before multiplying, so large images do not overflow int.
        const std::uint8_t* s = in + std::ptrdiff_t(y) * inRowBytes;
        std::uint8_t* d = out + std::ptrdiff_t(y) * outRowBytes;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            // All three components are read before any write, which lets in and out share memory.
            const std::uint8_t r = s[si.r], g = s[si.g], b = s[si.b];
            const std::uint8_t a = alphaFor(r, g, b);
            d[so.r] = r;
            d[so.g] = g;
            d[so.b] = b;
            d[so.a] = a;
        }
    }
    return true;
}

} // namespace imaging
