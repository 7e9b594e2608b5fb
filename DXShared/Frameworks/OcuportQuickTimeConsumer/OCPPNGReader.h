#pragma once

#include "Bitmap.h"

#include <QByteArray>

// Decodes a PNG file held in memory into a premultiplied BGRA bitmap with libpng.
class OCPPNGReader {
public:
    // A null bitmap for data that is not a decodable PNG or whose size exceeds
    // kOCPMaxPictureDimension.
    static imaging::Bitmap read(const QByteArray& data);
};
