#pragma once

#include "Bitmap.h"

#include <QByteArray>

// Decodes a JPEG file held in memory into a BGRA bitmap with libjpeg-turbo.
class OCPJPEGReader {
public:
    // A null bitmap for data that is not a complete, decodable JPEG or whose size exceeds
    // kOCPMaxPictureDimension.
    static imaging::Bitmap read(const QByteArray& data);
};
