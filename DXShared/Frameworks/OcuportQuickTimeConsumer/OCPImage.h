#pragma once

#include "Bitmap.h"

#include <QMetaType>

#include <memory>

// A decoded picture as the link hands it out: an immutable bitmap (BGRA, premultiplied,
// row 0 on top) shared by everyone who keeps it.
using OCPImage = std::shared_ptr<const imaging::Bitmap>;

// Pictures larger than this on either side are refused before anything is allocated; the
// camera app sends at most its sensor's size.
inline constexpr int kOCPMaxPictureDimension = 8192;

Q_DECLARE_METATYPE(OCPImage)
