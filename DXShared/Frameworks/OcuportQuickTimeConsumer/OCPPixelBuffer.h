#pragma once

#include <cstdint>
#include <vector>

// A view of pixels someone else owns: one plane for a flat 32-bit BGRA buffer, two planes
// (luma, then interleaved Cb/Cr at half size) for a 4:2:0 bi-planar buffer.
struct OCPPixelBuffer {
    struct Plane {
        const std::uint8_t* data = nullptr;
        int width = 0; // in samples: pixels for luma and BGRA, Cb/Cr pairs for chroma
        int height = 0;
        int bytesPerRow = 0;
    };

    int width = 0;
    int height = 0;
    std::vector<Plane> planes;

    bool isPlanar() const { return planes.size() > 1; }
};
