#pragma once

#include "Bitmap.h"
#include "OCPPixelBuffer.h"

// Turns pixel buffers into bitmaps. A planar 4:2:0 buffer is converted with the BT.601
// video-range formula (l = 1.164·(Y−16); r = l + 1.596·(Cr−128); g = l − 0.813·(Cr−128) −
// 0.391·(Cb−128); b = l + 2.018·(Cb−128)), a flat BGRA buffer is copied. Subclasses
// convert planar buffers their own way.
class OCPImageGenerator {
public:
    virtual ~OCPImageGenerator();

    // Dispatches on the buffer's kind; a buffer without planes gives a null bitmap.
    imaging::Bitmap newImageFromPixelBuffer(const OCPPixelBuffer& buffer, int orientation);

    // 0xFF, R, G, B per pixel (ARGB layout); the orientation is ignored here.
    virtual imaging::Bitmap newImageFromPlanarPixelBuffer(const OCPPixelBuffer& buffer, int orientation);
    // The buffer's BGRA bytes with premultiplied alpha; the orientation is ignored.
    imaging::Bitmap newImageFromFlatPixelBuffer(const OCPPixelBuffer& buffer, int orientation);
};
