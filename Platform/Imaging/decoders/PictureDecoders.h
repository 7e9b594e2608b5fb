#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QString>

namespace imaging {

// JPEG and PNG files held in memory, decoded to premultiplied BGRA bitmaps (row 0 on top).
// Each gives a null bitmap for data that cannot give a whole picture, and then sets *error
// (when asked for) to a sentence saying why. Pictures wider or taller than maxSide are
// refused before their pixels are allocated.

// Opaque pictures; damage the library could step over (data ending early, a bad code)
// still counts as a failure, as the picture would come out partly grey.
Bitmap decodeJPEG(const QByteArray& data, int maxSide, QString* error = nullptr);

// Transparency is kept (premultiplied); opaque pictures get alpha 255.
Bitmap decodePNG(const QByteArray& data, int maxSide, QString* error = nullptr);

} // namespace imaging
