#pragma once

#include "OCPImageGenerator.h"

#include <cstdint>

// The converter of 4:2:0 pictures the decoder uses. It produces exactly the colours of the
// camera link's shader: with Y, Cb, Cr as fractions of 255,
//     y = 1.1643·Y − 0.07276875,  r = y + 1.2802·(Cr − ½),
//     g = y − 0.214821·(Cb − ½) − 0.380589·(Cr − ½),  b = y + 2.127982·(Cb − ½),
// clamped to 0…1 and rounded to bytes. It works on the CPU with per-byte tables, on the
// calling thread.
class OCPGLImageGenerator : public OCPImageGenerator {
public:
    OCPGLImageGenerator();

    // Converts a luma plane of width×height bytes (rows without gaps) and a chroma plane of
    // (width/2)×(height/2) Cb/Cr pairs. Orientation 1 turns the picture by 180°, 2 brings its
    // right edge to the top, 3 its left edge (2 and 3 exchange width and height); other
    // values leave it as it is. Width and height must be even and positive.
    imaging::Bitmap newImageFromYUV420WithY(const std::uint8_t* y, const std::uint8_t* cbcr, int width, int height,
                                            int orientation);

    // Converts the two planes of a planar buffer as above (rows of the planes' own widths).
    imaging::Bitmap newImageFromPlanarPixelBuffer(const OCPPixelBuffer& buffer, int orientation) override;

private:
    imaging::Bitmap convert(const std::uint8_t* y, int yStride, const std::uint8_t* cbcr, int cStride, int width,
                            int height, int orientation);

    // 16.16 fixed-point contributions of each byte value, in output units (0…255).
    std::int32_t m_luma[256];
    std::int32_t m_redCr[256];
    std::int32_t m_greenCb[256];
    std::int32_t m_greenCr[256];
    std::int32_t m_blueCb[256];
};
