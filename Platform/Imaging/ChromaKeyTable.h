#pragma once

#include "Color.h"
#include "PixelLayout.h"

#include <cstdint>
#include <vector>

namespace imaging {

// The processor-side chroma key: a 32×32×32 table of key alphas over the 8-bit RGB cube,
// sampled at the lower corner of each 8×8×8 cell, built once per key and read with one
// lookup per pixel.
//
// Entry (i·32 + j)·32 + k (i blue, j green, k red) holds the bytes 8k, 8j, 8i, alpha with
// d = (8k − kr)² + (8j − kg)² + (8i − kb)², inner = range², outer = (range + feather)²:
// alpha 255 when d > outer, trunc((d − inner)·255/(outer − inner)) (single precision) when
// d > inner, else 0. kr, kg, kb are the key's components ×255 rounded.
class ChromaKeyTable {
public:
    static constexpr int Width = 32;
    static constexpr int Size = Width * Width * Width;

    ChromaKeyTable() = default;
    ChromaKeyTable(const Color& key, int range, int feather) { build(key, range, feather); }

    void build(const Color& key, int range, int feather);
    bool isBuilt() const { return !m_entries.empty(); }
    // Size·4 bytes, in entry order; empty before build().
    const std::vector<std::uint8_t>& entries() const { return m_entries; }

    static int indexFor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return (b / 8) * 1024 + (g / 8) * 32 + r / 8;
    }
    std::uint8_t alphaFor(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return m_entries[std::size_t(indexFor(r, g, b)) * 4 + 3];
    }

    // Keys width×height pixels: reads r, g, b from the input and writes them with the key
    // alpha in the output layout (the input's own alpha is not used). Only the ARGB and BGRA
    // byte orders are supported (either alpha form; the output is written as straight colour
    // with the key as alpha); false, with nothing written, for any other layout or before
    // build(). Input and output may be the same memory.
    bool apply(const std::uint8_t* in, int inRowBytes, PixelLayout inLayout, std::uint8_t* out, int outRowBytes,
               PixelLayout outLayout, int width, int height) const;

private:
    std::vector<std::uint8_t> m_entries;
};

} // namespace imaging
