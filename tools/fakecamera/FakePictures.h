#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QSize>

// Test pictures with their frame number drawn in, and the camera-side encodings of them.
namespace FakePictures {

// Frame `number` (0…255) of a w×h picture: an 8-cell band across the top shows the number
// in binary (white = 1, most significant bit left), below it a colour gradient that
// moves with the number. Opaque BGRA.
imaging::Bitmap frame(int number, const QSize& size);

// The number shown in a picture's band, read with a tolerance that survives lossy coding;
// −1 when a cell is neither clearly black nor clearly white.
int frameNumber(const imaging::Bitmap& picture);

QByteArray jpeg(const imaging::Bitmap& picture, int quality = 95);
QByteArray png(const imaging::Bitmap& picture);
// Video-range BT.601 luma plane, then interleaved Cb/Cr at half size (w and h even).
QByteArray yuv420(const imaging::Bitmap& picture);

} // namespace FakePictures
