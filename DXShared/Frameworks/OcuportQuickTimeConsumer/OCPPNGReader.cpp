/*
 * Reads a PNG held in memory through libpng's simplified API into a premultiplied BGRA bitmap,
 * refusing images outside the size bound before allocating.
 */
#include "OCPPNGReader.h"

#include "OCPImage.h"

#include <png.h>

#include <cstring>

imaging::Bitmap OCPPNGReader::read(const QByteArray& data) {
    png_image image;
    // The simplified API expects a zeroed png_image with its version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size()))) {
        return {};
    }
    // Sizes are checked after the header is read and before the pixel buffer is allocated.
    if (image.width == 0 || image.height == 0 || image.width > unsigned(kOCPMaxPictureDimension)
        || image.height > unsigned(kOCPMaxPictureDimension)) {
        png_image_free(&image);
        return {};
    }
    // The alpha flag is taken before format is overwritten for output.
    const bool hasAlpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    image.format = PNG_FORMAT_BGRA; // straight alpha; opaque pictures get 255
    imaging::Bitmap out(int(image.width), int(image.height),
                        hasAlpha ? imaging::PixelLayout::BGRA : imaging::PixelLayout::BGRAPremultiplied,
                        imaging::Bitmap::Contents::Uninitialised);
    // The rows are written straight into the bitmap, with its own row stride.
    if (!png_image_finish_read(&image, nullptr, out.data(), out.rowBytes(), nullptr)) {
        png_image_free(&image);
        return {};
    }
    // Pictures with alpha arrive straight and are premultiplied here; opaque ones already match
    // the premultiplied layout.
    if (hasAlpha) {
        out.convertTo(imaging::PixelLayout::BGRAPremultiplied);
    }
    return out;
}
