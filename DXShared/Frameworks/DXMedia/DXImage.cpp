/*
 * Implements images as a size in points plus a list of shared bitmap representations; the queries
 * and conversions work from the one with the most pixels. Scaling first converts that
 * representation to packed, straight A,R,G,B and then scales it through DXBitmapImageRep. Cropping
 * draws through QImage at the points size and reads a rectangle back. Aspect fill chains the two:
 * scale to a covering size, then crop.
 */
#include "DXImage.h"

#include "DXRectFunctions.h"

#include <cmath>
#include <cstring>

std::shared_ptr<DXImage> DXImage::imageWithQImage(const QImage& image) {
    auto rep = DXBitmapImageRep::fromQImage(image);
    if (!rep)
        return nullptr;
    return imageWithRep(std::move(rep));
}

std::shared_ptr<DXImage> DXImage::imageWithRep(std::shared_ptr<DXBitmapImageRep> rep) {
    if (!rep)
        return nullptr;
    // The size in points starts as the pixel size.
    auto image = std::make_shared<DXImage>(QSizeF(rep->pixelsWide(), rep->pixelsHigh()));
    image->addRepresentation(std::move(rep));
    return image;
}

// The argument is ignored. Strict > keeps the first of equally large representations, and starting
// at -1 means any representation beats "none".
std::shared_ptr<DXBitmapImageRep> DXImage::biggestImageRepConsideringBitmapRepsOnly(bool) const {
    std::shared_ptr<DXBitmapImageRep> best;
    qint64 bestPixels = -1;
    for (const auto& rep : m_reps) {
        const qint64 pixels = qint64(rep->pixelsWide()) * rep->pixelsHigh();
        if (pixels > bestPixels) {
            best = rep;
            bestPixels = pixels;
        }
    }
    return best;
}

std::shared_ptr<DXBitmapImageRep> DXImage::biggestBitmapImageRep() const {
    return biggestImageRepConsideringBitmapRepsOnly(true);
}

QSize DXImage::pixelSize() const {
    const auto rep = biggestImageRepConsideringBitmapRepsOnly(false);
    return rep ? QSize(rep->pixelsWide(), rep->pixelsHigh()) : QSize(0, 0);
}

double DXImage::pixelAspectRatio() const {
    const auto rep = biggestImageRepConsideringBitmapRepsOnly(false);
    if (!rep || rep->size().width() <= 0 || rep->size().height() <= 0)
        return 1.0;
    // For example, 200 × 100 pixels on a 100 × 100 point size give vertical 1 and horizontal 2, so
    // the ratio is 0.5.
    const double vertical = rep->pixelsHigh() / rep->size().height();
    const double horizontal = rep->pixelsWide() / rep->size().width();
    return horizontal > 0 ? vertical / horizontal : 1.0;
}

QImage DXImage::toQImage() const {
    const auto rep = biggestBitmapImageRep();
    return rep ? rep->toQImage() : QImage();
}

std::shared_ptr<DXImage> DXImage::croppedImageFromRect(QRectF rect) const {
    QImage drawn = toQImage();
    if (drawn.isNull() || rect.width() < 1 || rect.height() < 1)
        return nullptr;
    // Drawn at the image's size, as the picture shows, then the rectangle read back.
    const QSize points(int(m_size.width()), int(m_size.height()));
    if (points.isEmpty())
        return nullptr;
    if (drawn.size() != points)
        drawn = drawn.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int x = int(std::floor(rect.x())), w = int(rect.width()), h = int(rect.height());
    // Flips y from a bottom-left origin to QImage's top-left. With a 100-point-high image and a
    // rect at y 10, height 20, the copy starts at row 100 − 10 − 20 = 70.
    const int top = points.height() - int(std::floor(rect.y())) - h; // drawing's origin is the bottom-left
    const QImage cropped = drawn.copy(x, top, w, h);
    auto image = imageWithQImage(cropped);
    if (image)
        image->setSize(QSizeF(w, h));
    return image;
}

std::shared_ptr<DXBitmapImageRep> DXImage::create32BitNSBitmapImageRepAndPrepareForVImageOperations(bool toARGB) const {
    const auto biggest = biggestImageRepConsideringBitmapRepsOnly(false);
    if (!biggest)
        return nullptr;
    // Redrawn at its pixel size: any representation becomes 8-bit R,G,B,A premultiplied.
    std::shared_ptr<DXBitmapImageRep> drawn = biggest;
    const auto& f = biggest->format();
    const bool chunky8 =
        !f.isPlanar && f.bitsPerSample == 8
        && ((f.samplesPerPixel == 4 && f.bitsPerPixel == 32) || (f.samplesPerPixel == 3 && f.bitsPerPixel == 24));
    if (!chunky8)
        drawn = DXBitmapImageRep::fromQImage(biggest->toQImage(), f.colorSpaceName);
    if (!drawn)
        return nullptr;
    std::unique_ptr<std::uint8_t[]> block = drawn->create32BitDataAndPermuteRGBAtoARGB(toARGB);
    if (!block)
        return nullptr;
    DXBitmapImageRep::Format out;
    out.pixelsWide = drawn->pixelsWide();
    out.pixelsHigh = drawn->pixelsHigh();
    out.bytesPerRow = out.pixelsWide * 4;
    // create32BitDataAndPermuteRGBAtoARGB un-premultiplies the colour, so the wrapping format must
    // say the alpha is straight.
    out.alphaPremultiplied = false;
    out.colorSpaceName = f.colorSpaceName;
    // The shared pointer takes over the block, which was allocated with new[], and frees it with
    // delete[].
    return DXBitmapImageRep::wrappingData(std::shared_ptr<std::uint8_t[]>(block.release()), out);
}

std::shared_ptr<DXImage> DXImage::scaledImageWithSize(QSizeF size) const {
    const QSizeF target(std::floor(size.width()), std::floor(size.height()));
    const auto argb = create32BitNSBitmapImageRepAndPrepareForVImageOperations(true);
    if (!argb)
        return nullptr;
    // The converted representation is already A,R,G,B, so it is scaled in place without a
    // reordered copy. It also carries straight alpha into the result.
    return argb->scaledImageWithSize(target, true);
}

std::shared_ptr<DXImage> DXImage::scaledAndCroppedImageWithSize(QSizeF size, bool centered) const {
    const auto biggest = biggestImageRepConsideringBitmapRepsOnly(false);
    if (!biggest)
        return nullptr;
    // A copy shares the representations but is given a point size equal to the biggest one's
    // pixels. The crop below is then measured in pixels.
    DXImage source = *this;
    const QSizeF pixels(biggest->pixelsWide(), biggest->pixelsHigh());
    source.setSize(pixels);
    const QSizeF target(std::floor(size.width()), std::floor(size.height()));
    if (target == pixels)
        return std::make_shared<DXImage>(source);

    // The covering rectangle's size is what the image is scaled to, and its floored origin is
    // where the crop starts. The target fitted into that size, with floored width and height,
    // gives the crop's size.
    const QRectF cover = DXNSRectBySizeCoveringSize(pixels, target, centered);
    const QRectF fitted = DXNSRectBySizeFittingSize(target, cover.size(), false);
    const QRectF crop(std::floor(cover.x()), std::floor(cover.y()), std::floor(fitted.width()),
                      std::floor(fitted.height()));
    const auto scaled = source.scaledImageWithSize(cover.size());
    return scaled ? scaled->croppedImageFromRect(crop) : nullptr;
}
