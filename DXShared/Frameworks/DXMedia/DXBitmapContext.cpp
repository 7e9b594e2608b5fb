/*
 * A pixel buffer of 4 bytes per pixel, alpha or padding first, then red, green and blue, either
 * supplied by the caller or allocated and owned here. The factory validates the size and chooses
 * 32-byte aligned rows when no row length is given. It then calls makeContext, whose flag image
 * and eraseToColor check. Pixel operations work on the raw bytes in place; subsampling shrinks the
 * width, height and row length and re-runs makeContext. image copies the buffer into a new bitmap
 * rep, reordering each pixel to red, green, blue, alpha.
 */
#include "DXBitmapContext.h"

#include "DXLog.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

bool isRGB(const QString& colorspace) {
    // Decides the alpha layout: RGB spaces get premultiplied alpha first, all others a skipped
    // first byte.
    return colorspace == DXSRGBColorSpace || colorspace.contains(QLatin1String("RGB"), Qt::CaseInsensitive);
}

} // namespace

std::unique_ptr<DXBitmapContext> DXBitmapContext::bitmapContextWithBuffer(std::uint8_t* buffer, unsigned width,
                                                                          unsigned height, unsigned rowBytes,
                                                                          const QString& colorspace) {
    static const char* const method = "-[DXBitmapContext initWithBuffer:width:height:rowBytes:colorspace:]";
    std::unique_ptr<DXBitmapContext> c(new DXBitmapContext);
    c->m_buffer = buffer;
    c->m_width = width;
    c->m_height = height;
    c->m_rowBytes = rowBytes;
    c->m_colorspace = colorspace.isEmpty() ? DXSRGBColorSpace : colorspace;
    if (width == 0) {
        DXLog("%s: inWidth is 0...", method);
        return nullptr;
    }
    if (height == 0) {
        DXLog("%s: inHeight is 0...", method);
        return nullptr;
    }
    if (!buffer && rowBytes == 0) {
        // Width times 4, rounded up to a multiple of 32: width 10 gives 40 bytes, stored as (40 +
        // 31) / 32 × 32 = 64.
        const std::uint64_t aligned = (std::uint64_t(width) * 4 + 31) / 32 * 32;
        if (aligned > 0xffffffffu) {
            DXLog("%s: Failed to allocte buffer...", method);
            return nullptr;
        }
        c->m_rowBytes = unsigned(aligned);
    }
    if (!buffer) {
        const std::uint64_t bytes = std::uint64_t(c->m_rowBytes) * height;
        // Requests above 2^34 bytes are refused before allocating. The () zero-fills the buffer,
        // and nothrow turns an allocation failure into null.
        c->m_ownedBuffer.reset(bytes <= (std::uint64_t(1) << 34) ? new (std::nothrow) std::uint8_t[bytes]() : nullptr);
        if (!c->m_ownedBuffer) {
            DXLog("%s: Failed to allocte buffer...", method);
            return nullptr;
        }
        c->m_buffer = c->m_ownedBuffer.get();
    }
    // Alpha follows from the pixel format (4 bytes of an RGB space, alpha first), not from
    // the row padding: rows aligned to 32 bytes are wider than width × 4 for most widths.
    if (!c->makeContext(isRGB(c->m_colorspace) ? AlphaInfo::PremultipliedFirst : AlphaInfo::NoneSkipFirst)) {
        DXLog("%s: Failed to create bitmap context...", method);
        return nullptr;
    }
    return c;
}

DXBitmapContext::~DXBitmapContext() = default;

bool DXBitmapContext::makeContext(AlphaInfo alpha) {
    // Rows must hold at least width × 4 bytes, so a row length of 0 or one too small fails here.
    m_hasContext = m_buffer && m_width > 0 && m_height > 0 && std::uint64_t(m_rowBytes) >= std::uint64_t(m_width) * 4;
    m_alphaInfo = alpha;
    return m_hasContext;
}

std::shared_ptr<DXImage> DXBitmapContext::image() const {
    if (!m_hasContext)
        return nullptr;
    DXBitmapImageRep::Format f;
    f.pixelsWide = int(m_width);
    f.pixelsHigh = int(m_height);
    f.colorSpaceName = m_colorspace;
    auto rep = DXBitmapImageRep::withFormat(f);
    if (!rep)
        return nullptr;
    // Without alpha the first byte is padding, so the output alpha is fixed at 255.
    const bool opaque = m_alphaInfo == AlphaInfo::NoneSkipFirst;
    for (unsigned y = 0; y < m_height; ++y) {
        const std::uint8_t* src = m_buffer + std::size_t(y) * m_rowBytes;
        // The rep's row length may differ from the buffer's, so each row start is computed on both
        // sides.
        std::uint8_t* dst = rep->bitmapData() + std::size_t(y) * rep->bytesPerRow();
        for (unsigned x = 0; x < m_width; ++x, src += 4, dst += 4) {
            dst[0] = src[1];
            dst[1] = src[2];
            dst[2] = src[3];
            dst[3] = opaque ? 255 : src[0];
        }
    }
    return DXImage::imageWithRep(std::move(rep));
}

void DXBitmapContext::eraseToColor(const QColor& color) {
    if (!m_hasContext)
        return;
    const QColor rgb = color.toRgb();
    const double a = rgb.alphaF();
    const bool opaque = m_alphaInfo == AlphaInfo::NoneSkipFirst;
    // With premultiplied alpha the color channels are scaled by alpha: red at alpha 0.5 becomes
    // the bytes 128, 128, 0, 0.
    const double k = opaque ? 1.0 : a;
    const std::uint8_t pixel[4] = {
        std::uint8_t(opaque ? 255 : std::lround(a * 255)),
        std::uint8_t(std::lround(rgb.redF() * k * 255)),
        std::uint8_t(std::lround(rgb.greenF() * k * 255)),
        std::uint8_t(std::lround(rgb.blueF() * k * 255)),
    };
    for (unsigned y = 0; y < m_height; ++y) {
        std::uint8_t* row = m_buffer + std::size_t(y) * m_rowBytes;
        for (unsigned x = 0; x < m_width; ++x)
            std::memcpy(row + 4 * x, pixel, 4);
    }
}

bool DXBitmapContext::savePNGFileAtPath(const QString& path) const {
    const auto snapshot = image();
    if (snapshot)
        snapshot->toQImage().save(path, "PNG");
    // The result reports whether a file exists at the path after the attempt.
    return QFile::exists(path);
}

void DXBitmapContext::colorCorrectWithRedFactor(double fR, double fG, double fB, double s, double gamma) {
    // All factors at 1 make the matrix the identity and gamma neutral, so the pass is skipped.
    if (fR == 1.0 && fG == 1.0 && fB == 1.0 && s == 1.0 && gamma == 1.0)
        return;
    const double k = 1.0 - s;
    const double lr = 0.299 * k, lg = 0.587 * k, lb = 0.114 * k;
    // Each row blends the channel's own factor with the luminance weights 0.299, 0.587 and 0.114
    // by saturation s. With s = 1 only fR, fG and fB remain on the diagonal; with s = 0 every
    // channel gets the same gray.
    const double m[3][3] = {
        {fR * s + lr, lg, lb},
        {lr, fG * s + lg, lb},
        {lr, lg, fB * s + lb},
    };
    auto store = [gamma](double v) {
        v = std::clamp(v, 0.0, 1.0);
        // Values are clamped to 0..1, raised to gamma and rounded: 0.5 with gamma 2 gives 0.25 ×
        // 255 + 0.5 = 64.25, stored as 64.
        return std::uint8_t(std::trunc(std::pow(v, gamma) * 255.0 + 0.5));
    };
    // Every 4-byte unit of the rows, padding included, as the buffer is one block of pixels.
    const std::size_t units = std::size_t(m_rowBytes) * m_height / 4;
    std::uint8_t* p = m_buffer;
    for (std::size_t i = 0; i < units; ++i, p += 4) {
        // Byte 0 of each pixel, alpha or padding, is left as it is.
        const double r = p[1] / 255.0, g = p[2] / 255.0, b = p[3] / 255.0;
        p[1] = store(m[0][0] * r + m[0][1] * g + m[0][2] * b);
        p[2] = store(m[1][0] * r + m[1][1] * g + m[1][2] * b);
        p[3] = store(m[2][0] * r + m[2][1] * g + m[2][2] * b);
    }
}

void DXBitmapContext::subSampleWithFactor(unsigned n) {
    if (n < 1 || !m_buffer)
        return;
    // Each output pixel is the top-left one of an n × n block, and leftover rows and columns are
    // dropped, so width 10 with n = 3 becomes 3.
    const unsigned w = m_width / n, h = m_height / n;
    // Packing forward is safe: destination bytes never run ahead of the source bytes read.
    for (unsigned y = 0; y < h; ++y) {
        const std::uint8_t* srcRow = m_buffer + std::size_t(y) * n * m_rowBytes;
        std::uint8_t* dstRow = m_buffer + std::size_t(y) * w * 4;
        for (unsigned x = 0; x < w; ++x)
            std::memmove(dstRow + 4 * x, srcRow + std::size_t(x) * n * 4, 4);
    }
    m_width = w;
    m_height = h;
    m_rowBytes = w * 4;
    // The new state always skips the first byte, so image reports the result as opaque.
    if (!makeContext(AlphaInfo::NoneSkipFirst))
        DXLog("%s: Failed to create bitmap context...", "-[DXBitmapContext subSampleWithFactor:]");
}

void DXBitmapContext::fillAlphaWithValue(std::uint8_t value) {
    // Writes byte 0 of every 4-byte unit across whole rows, padding included.
    const std::size_t units = std::size_t(m_rowBytes) * m_height / 4;
    for (std::size_t i = 0; i < units; ++i)
        m_buffer[4 * i] = value;
}

// Reflections move whole pixels, so they are done here as byte moves rather than through
// the resampling engine.
void DXBitmapContext::flipVertical() {
    if (!m_buffer)
        return;
    const std::size_t bytes = std::size_t(m_width) * 4;
    std::unique_ptr<std::uint8_t[]> row(new std::uint8_t[bytes]);
    // Rows swap from both ends inward, and only width × 4 bytes move, so row padding stays in
    // place. A height of 0 or 1 swaps nothing.
    for (unsigned top = 0, bottom = m_height ? m_height - 1 : 0; top < bottom; ++top, --bottom) {
        std::uint8_t* a = m_buffer + std::size_t(top) * m_rowBytes;
        std::uint8_t* b = m_buffer + std::size_t(bottom) * m_rowBytes;
        std::memcpy(row.get(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.get(), bytes);
    }
}

void DXBitmapContext::flipHorizotal() {
    if (!m_buffer || m_width < 2)
        return;
    for (unsigned y = 0; y < m_height; ++y) {
        std::uint8_t* r = m_buffer + std::size_t(y) * m_rowBytes;
        // Pixels swap in 4-byte groups from the two ends toward the middle, keeping each pixel's
        // byte order.
        for (unsigned l = 0, h = m_width - 1; l < h; ++l, --h)
            std::swap_ranges(r + 4 * l, r + 4 * l + 4, r + 4 * h);
    }
}
