/*
 * Implements ownership, pixel access and conversion for Bitmap. Each bitmap pairs its pixel
 * pointer with a release function. Pool constructors obtain both from BitmapPool::acquire, while
 * wrap adopts foreign memory. reset() runs the release exactly once and zeroes the fields; the
 * destructor and move assignment both go through it. Channel access uses channelOffsets of the
 * layout, and copies between layouts use convertPixels. QImage interop falls back to BGRA, with
 * the same premultiplication, whenever a layout has no QImage format.
 */
#include "Bitmap.h"

#include "BitmapPool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace imaging {

// Delegates to the move constructor, taking over the bitmap the pool built along with its release
// function.
Bitmap::Bitmap(int width, int height, PixelLayout layout, Contents contents, int rowBytes)
    : Bitmap(BitmapPool::shared().acquire(width, height, layout, contents, rowBytes)) {}

Bitmap::Bitmap(int width, int height, PixelLayout layout, BitmapPool& pool, Contents contents, int rowBytes)
    : Bitmap(pool.acquire(width, height, layout, contents, rowBytes)) {}

Bitmap::Bitmap(std::uint8_t* data, int width, int height, int rowBytes, PixelLayout layout, ReleaseFunction release)
    : m_data(data), m_width(width), m_height(height), m_rowBytes(rowBytes), m_layout(layout),
      m_release(std::move(release)) {}

Bitmap::~Bitmap() { reset(); }

Bitmap::Bitmap(Bitmap&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)), m_rowBytes(std::exchange(other.m_rowBytes, 0)),
      m_layout(other.m_layout), m_release(std::move(other.m_release)) {
    // A moved-from std::function is valid but unspecified, so it is cleared explicitly to keep
    // other's destructor from releasing memory now owned here.
    other.m_release = nullptr;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this check, reset() would release the very buffer about to be taken over.
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_rowBytes = std::exchange(other.m_rowBytes, 0);
        m_layout = other.m_layout;
        m_release = std::move(other.m_release);
        other.m_release = nullptr;
    }
    return *this;
}

void Bitmap::reset() noexcept {
    // A default or already-reset bitmap has nothing to release.
    if (m_data && m_release)
        m_release(m_data);
    m_data = nullptr;
    m_release = nullptr;
    m_width = m_height = m_rowBytes = 0;
}

Bitmap Bitmap::wrap(std::uint8_t* data, int width, int height, int rowBytes, PixelLayout layout,
                    ReleaseFunction release) {
    // Rejected input still has its release called, so memory handed over never leaks; width 100
    // with rowBytes 399 is refused.
    if (!data || width <= 0 || height <= 0 || rowBytes < width * 4) {
        if (data && release)
            release(data);
        return {};
    }
    return Bitmap(data, width, height, rowBytes, layout, std::move(release));
}

Rgba8 Bitmap::pixel(int x, int y) const {
    const ChannelOffsets o = channelOffsets(m_layout);
    // Unchecked: x and y must lie inside the bitmap.
    const std::uint8_t* p = scanLine(y) + std::ptrdiff_t(x) * 4;
    return {p[o.r], p[o.g], p[o.b], p[o.a]};
}

void Bitmap::setPixel(int x, int y, Rgba8 value) {
    const ChannelOffsets o = channelOffsets(m_layout);
    std::uint8_t* p = scanLine(y) + std::ptrdiff_t(x) * 4;
    p[o.r] = value.r;
    p[o.g] = value.g;
    p[o.b] = value.b;
    p[o.a] = value.a;
}

void Bitmap::fill(Rgba8 value) {
    if (isNull())
        return;
    const ChannelOffsets o = channelOffsets(m_layout);
    // Assembles one pixel in the layout's byte order, then copies it into a 32-bit word so whole
    // rows can be filled word-wise.
    std::uint8_t px[4];
    px[o.r] = value.r;
    px[o.g] = value.g;
    px[o.b] = value.b;
    px[o.a] = value.a;
    std::uint32_t word;
    std::memcpy(&word, px, 4);
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(scanLine(y));
        std::fill(row, row + m_width, word);
    }
}

// Passing 0 row bytes through converted() gives the copy tightly packed rows.
Bitmap Bitmap::clone() const { return converted(m_layout); }

Bitmap Bitmap::converted(PixelLayout layout) const {
    if (isNull())
        return {};
    // Uninitialised is enough because convertPixels writes every pixel.
    Bitmap out(m_width, m_height, layout, Contents::Uninitialised);
    convertPixels(m_data, m_rowBytes, m_layout, out.m_data, out.m_rowBytes, layout, m_width, m_height);
    return out;
}

void Bitmap::convertTo(PixelLayout layout) {
    if (!isNull())
        convertPixels(m_data, m_rowBytes, m_layout, m_data, m_rowBytes, layout, m_width, m_height);
    // The layout changes even for a null bitmap.
    m_layout = layout;
}

bool Bitmap::samePixels(const Bitmap& other) const {
    if (m_width != other.m_width || m_height != other.m_height || m_layout != other.m_layout
        || isNull() != other.isNull())
        return false;
    // Only width·4 bytes per row are compared, so differing row padding does not matter.
    for (int y = 0; y < m_height; ++y)
        if (std::memcmp(scanLine(y), other.scanLine(y), std::size_t(m_width) * 4) != 0)
            return false;
    return true;
}

QImage Bitmap::toQImage() const {
    if (isNull())
        return {};
    PixelLayout target = m_layout;
    if (qImageFormat(target) == QImage::Format_Invalid)
        target = withPremultiplied(PixelLayout::BGRA, isPremultiplied(m_layout));
    QImage image(m_width, m_height, qImageFormat(target));
    if (image.isNull())
        return {};
    // QImage's own bytesPerLine is passed, since its row padding can differ from this bitmap's.
    convertPixels(m_data, m_rowBytes, m_layout, image.bits(), int(image.bytesPerLine()), target, m_width, m_height);
    return image;
}

QImage Bitmap::asQImage() const {
    const QImage::Format format = qImageFormat(m_layout);
    if (isNull() || format == QImage::Format_Invalid)
        return {};
    // The QImage wraps this buffer and row stride without copying them.
    return QImage(m_data, m_width, m_height, m_rowBytes, format);
}

Bitmap Bitmap::fromQImage(const QImage& image, PixelLayout layout) {
    if (image.isNull())
        return {};
    // Bring the picture to a 32-bit form QImage knows with the same alpha convention, then
    // swizzle; QImage does the many-formats part, we do the byte order it cannot express.
    PixelLayout via = layout;
    if (qImageFormat(via) == QImage::Format_Invalid)
        via = withPremultiplied(PixelLayout::BGRA, isPremultiplied(layout));
    // Skips the conversion when the image already has the intermediate format.
    const QImage source = image.format() == qImageFormat(via) ? image : image.convertToFormat(qImageFormat(via));
    if (source.isNull())
        return {};
    Bitmap out(source.width(), source.height(), layout, Contents::Uninitialised);
    convertPixels(source.constBits(), int(source.bytesPerLine()), via, out.data(), out.rowBytes(), layout,
                  source.width(), source.height());
    return out;
}

} // namespace imaging
