/*
 * Builds, converts and scales bitmap representations. Every factory runs its Format through
 * normalise, which fills in derived sizes and rejects unusable layouts, before the private
 * constructor takes the pixel memory. Conversions out of a representation, to QImage or to packed
 * 32-bit data, copy the pixels and accept only 8-bit chunky layouts of 3 or 4 samples. Scaling
 * reorders pixels to A,R,G,B and scales them with the imaging library's Lanczos filter. The CPU
 * renderer writes the result into a fresh representation, which is then rotated back to R,G,B,A.
 */
#include "DXBitmapImageRep.h"

#include "DXImage.h"
#include "DXLog.h"

#include "CpuEvaluator.h"
#include "ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Moves each pixel's fourth byte to the front, shifting the other three up one place: R,G,B,A
// becomes A,R,G,B. Only `width` pixels are touched, so any padding past them in the row stays as
// it is.
void rotateRGBAtoARGB(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + 4 * x;
        const std::uint8_t a = p[3];
        p[3] = p[2];
        p[2] = p[1];
        p[1] = p[0];
        p[0] = a;
    }
}

// The inverse of rotateRGBAtoARGB: the first byte moves to the back, so A,R,G,B becomes R,G,B,A.
void rotateARGBtoRGBA(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = row + 4 * x;
        const std::uint8_t a = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = a;
    }
}

// Straight colour from premultiplied: rounded to nearest and clamped, since a damaged pixel
// may carry a colour above its alpha.
inline std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
    // The caller must rule out a == 0. Adding a/2 rounds instead of truncating. For example, c 64
    // and a 128 give (16320 + 64) / 128 = 128.
    return std::uint8_t(std::min(255u, (unsigned(c) * 255u + a / 2u) / a));
}

} // namespace

// The point size starts equal to the pixel size; setSize can change it later.
DXBitmapImageRep::DXBitmapImageRep(std::shared_ptr<std::uint8_t[]> data, const Format& format)
    : m_data(std::move(data)), m_format(format), m_size(format.pixelsWide, format.pixelsHigh) {}

// Fills in derived fields and checks the format. When bitsPerPixel is unset, a planar format
// stores one sample per plane, so it takes bitsPerSample; a chunky format takes bitsPerSample ×
// samplesPerPixel. Rows are rounded up to whole bytes: 3 pixels at 24 bits give (72 + 7) / 8 = 9
// bytes. A given bytesPerRow below that minimum is rejected. So is any plane above 2^31 bytes,
// which keeps the int and size arithmetic elsewhere in range.
bool DXBitmapImageRep::normalise(Format* f) {
    if (f->pixelsWide <= 0 || f->pixelsHigh <= 0 || f->bitsPerSample <= 0 || f->samplesPerPixel <= 0)
        return false;
    if (f->bitsPerPixel <= 0)
        f->bitsPerPixel = f->isPlanar ? f->bitsPerSample : f->bitsPerSample * f->samplesPerPixel;
    const qint64 minimumRow = (qint64(f->pixelsWide) * f->bitsPerPixel + 7) / 8;
    if (f->bytesPerRow == 0)
        f->bytesPerRow = int(minimumRow);
    if (f->bytesPerRow < minimumRow || qint64(f->bytesPerRow) * f->pixelsHigh > (qint64(1) << 31))
        return false;
    return true;
}

std::shared_ptr<DXBitmapImageRep> DXBitmapImageRep::withFormat(const Format& format) {
    Format f = format;
    if (!normalise(&f))
        return nullptr;
    // A planar format gets one block of bytesPerRow × pixelsHigh for each sample, laid end to end.
    // The trailing () zero-fills the memory.
    const std::size_t planes = f.isPlanar ? std::size_t(f.samplesPerPixel) : 1u;
    std::shared_ptr<std::uint8_t[]> data(new std::uint8_t[std::size_t(f.bytesPerRow) * f.pixelsHigh * planes]());
    return std::shared_ptr<DXBitmapImageRep>(new DXBitmapImageRep(std::move(data), f));
}

std::shared_ptr<DXBitmapImageRep> DXBitmapImageRep::wrappingData(std::shared_ptr<std::uint8_t[]> data,
                                                                 const Format& format) {
    Format f = format;
    // Unlike withFormat, the block's size is not checked here. The caller must supply at least
    // bytesPerRow × pixelsHigh bytes for each plane.
    if (!data || !normalise(&f))
        return nullptr;
    return std::shared_ptr<DXBitmapImageRep>(new DXBitmapImageRep(std::move(data), f));
}

std::shared_ptr<DXBitmapImageRep> DXBitmapImageRep::fromQImage(const QImage& image, const QString& colorSpaceName) {
    if (image.isNull())
        return nullptr;
    // Any source format becomes 4 premultiplied bytes per pixel. This matches the Format defaults,
    // so only the size and colour space need setting.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Format f;
    f.pixelsWide = rgba.width();
    f.pixelsHigh = rgba.height();
    f.colorSpaceName = colorSpaceName;
    auto rep = withFormat(f);
    if (!rep)
        return nullptr;
    // Copies row by row because the QImage's stride and this representation's bytesPerRow are read
    // separately. Only width × 4 bytes of each row are copied.
    for (int y = 0; y < f.pixelsHigh; ++y)
        std::memcpy(rep->bitmapData() + std::size_t(y) * rep->bytesPerRow(), rgba.constScanLine(y),
                    std::size_t(f.pixelsWide) * 4);
    return rep;
}

QImage DXBitmapImageRep::toQImage() const {
    const Format& f = m_format;
    if (f.isPlanar || f.bitsPerSample != 8)
        return {};
    QImage::Format qf = QImage::Format_Invalid;
    if (f.samplesPerPixel == 4 && f.bitsPerPixel == 32)
        qf = f.alphaPremultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    else if (f.samplesPerPixel == 3 && f.bitsPerPixel == 24)
        qf = QImage::Format_RGB888;
    if (qf == QImage::Format_Invalid)
        return {};
    // The QImage only borrows m_data with this stride. copy() gives the result its own pixels, so
    // it stays valid after the representation is gone.
    return QImage(m_data.get(), f.pixelsWide, f.pixelsHigh, f.bytesPerRow, qf).copy();
}

std::shared_ptr<DXBitmapImageRep> DXBitmapImageRep::imageRepForVImageOperations(QSizeF size,
                                                                                const QString& colorSpaceName) {
    Format f;
    // int() truncates toward zero: 10.9 gives 10, and sizes between -1 and 1 give 0, which returns
    // null.
    f.pixelsWide = int(size.width());
    f.pixelsHigh = int(size.height());
    f.colorSpaceName = colorSpaceName;
    if (f.pixelsWide <= 0 || f.pixelsHigh <= 0)
        return nullptr;
    // Packed rows with no padding, so the buffer can be walked as one run of width × height
    // pixels.
    f.bytesPerRow = f.pixelsWide * 4;
    return withFormat(f);
}

bool DXBitmapImageRep::isVImageCompatible() const {
    return !m_format.isPlanar && m_format.hasAlpha && m_format.bitsPerSample == 8 && m_format.samplesPerPixel == 4
           && m_format.bitsPerPixel == 32;
}

DXVImageBuffer DXBitmapImageRep::vImageBuffer() {
    if (!isVImageCompatible())
        return {};
    // Fields are given in the struct's order: height, width, rowBytes.
    return {m_data.get(), std::size_t(m_format.pixelsHigh), std::size_t(m_format.pixelsWide),
            std::size_t(m_format.bytesPerRow)};
}

void DXBitmapImageRep::permuteInPlaceRGBAtoARGB(bool toARGB) {
    if (!isVImageCompatible())
        return;
    for (int y = 0; y < m_format.pixelsHigh; ++y) {
        std::uint8_t* row = m_data.get() + std::size_t(y) * m_format.bytesPerRow;
        if (toARGB)
            rotateRGBAtoARGB(row, m_format.pixelsWide);
        else
            rotateARGBtoRGBA(row, m_format.pixelsWide);
    }
}

std::unique_ptr<std::uint8_t[]> DXBitmapImageRep::create32BitDataAndPermuteRGBAtoARGB(bool toARGB) const {
    const Format& f = m_format;
    if (f.isPlanar) {
        DXLog("get32BitDataFromBitmapImageRep: returning NULL due to isPlanar == YES");
        return nullptr;
    }
    if (f.bitsPerSample != 8) {
        DXLog("get32BitDataFromBitmapImageRep: returning NULL due to bitsPerSample == %d", f.bitsPerSample);
        return nullptr;
    }
    // Exactly these two layouts are accepted. A 3-sample source is read 3 bytes per pixel and
    // written with an alpha of 255.
    const bool rgba = f.samplesPerPixel == 4 && f.bitsPerPixel == 32;
    const bool rgb = f.samplesPerPixel == 3 && f.bitsPerPixel == 24;
    if (!rgba && !rgb) {
        DXLog("get32BitDataFromBitmapImageRep: returning NULL due to samplesPerPixel == %d, bitsPerPixel == %d",
              f.samplesPerPixel, f.bitsPerPixel);
        return nullptr;
    }
    const int w = f.pixelsWide, h = f.pixelsHigh;
    // The output is packed, width × 4 bytes per row whatever the source stride, and zero-filled.
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[std::size_t(w) * h * 4]());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = m_data.get() + std::size_t(y) * f.bytesPerRow;
        std::uint8_t* dst = out.get() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x, dst += 4) {
            std::uint8_t r, g, b, a;
            if (rgba) {
                const std::uint8_t* p = src + 4 * x;
                a = p[3];
                // A fully transparent pixel becomes four zero bytes. This also keeps unpremultiply
                // from dividing by zero.
                if (a == 0) {
                    std::memset(dst, 0, 4);
                    continue;
                }
                r = p[0];
                g = p[1];
                b = p[2];
                if (f.alphaPremultiplied) {
                    r = unpremultiply(r, a);
                    g = unpremultiply(g, a);
                    b = unpremultiply(b, a);
                }
            } else {
                const std::uint8_t* p = src + 3 * x;
                r = p[0];
                g = p[1];
                b = p[2];
                a = 255;
            }
            if (toARGB) {
                dst[0] = a, dst[1] = r, dst[2] = g, dst[3] = b;
            } else {
                dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = a;
            }
        }
    }
    return out;
}

std::shared_ptr<DXImage> DXBitmapImageRep::scaledImageWithSize(QSizeF size, bool formatIsARGB) const {
    if (!isVImageCompatible())
        return nullptr;
    auto target = imageRepForVImageOperations(QSizeF(std::floor(size.width()), std::floor(size.height())),
                                              m_format.colorSpaceName);
    if (!target)
        return nullptr;

    // Scaling works on a copy in A,R,G,B when these pixels are R,G,B,A: the caller's
    // representation keeps its byte order.
    const int w = m_format.pixelsWide, h = m_format.pixelsHigh;
    // In A,R,G,B order the source memory is scaled directly, with its own stride. Otherwise a
    // packed copy of width × 4 bytes per row is rotated, leaving m_data untouched.
    std::shared_ptr<std::uint8_t[]> argb = m_data;
    int rowBytes = m_format.bytesPerRow;
    if (!formatIsARGB) {
        argb.reset(new std::uint8_t[std::size_t(w) * h * 4]);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = argb.get() + std::size_t(y) * w * 4;
            std::memcpy(row, m_data.get() + std::size_t(y) * m_format.bytesPerRow, std::size_t(w) * 4);
            rotateRGBAtoARGB(row, w);
        }
        rowBytes = w * 4;
    }
    const imaging::PixelLayout layout =
        m_format.alphaPremultiplied ? imaging::PixelLayout::ARGBPremultiplied : imaging::PixelLayout::ARGB;
    auto source = std::make_shared<const imaging::Bitmap>(
        imaging::Bitmap::wrap(argb.get(), w, h, rowBytes, layout, [keep = argb](std::uint8_t*) {}));
    // Each factor is target pixels over source pixels: 200 × 100 scaled to 100 × 50 gives sy 0.5
    // and sx 0.5. lanczosScale receives the vertical factor and the ratio of horizontal to
    // vertical, here 1.
    const double sy = double(target->pixelsHigh()) / h;
    const double sx = double(target->pixelsWide()) / w;
    const imaging::Image scaled = imaging::lanczosScale(imaging::Image::fromBitmap(source), sy, sx / sy);
    // The renderer writes straight into the target's memory through this wrap, in the same layout
    // as the source.
    imaging::Bitmap into = imaging::Bitmap::wrap(target->bitmapData(), target->pixelsWide(), target->pixelsHigh(),
                                                 target->bytesPerRow(), layout, [](std::uint8_t*) {});
    if (scaled.isNull()
        || !imaging::CpuEvaluator().render(scaled, imaging::IntRect{0, 0, target->pixelsWide(), target->pixelsHigh()},
                                           into))
        return nullptr;
    // The target was created with the default premultiplied flag; it takes the source's instead,
    // since the scaled bytes keep the source's alpha form. The rotation then returns them to
    // R,G,B,A, as the resulting image's representation holds.
    target->m_format.alphaPremultiplied = m_format.alphaPremultiplied;
    target->permuteInPlaceRGBAtoARGB(false);
    return DXImage::imageWithRep(target);
}
