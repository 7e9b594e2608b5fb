#pragma once

#include "PixelLayout.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace imaging {

class BitmapPool;

// One 8-bit-per-channel RGBA colour in straight or premultiplied form, as stored.
struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    bool operator==(const Rgba8&) const = default;
};

// An owned block of 32-bit pixels: width, height, row bytes and a pixel layout. Row 0 is the
// top row. Bitmaps move but do not copy implicitly (frames are large); clone() copies.
// Memory normally comes from a BitmapPool and returns to it when the bitmap dies, because a
// fresh multi-megabyte buffer costs far more to touch than a reused one.
class Bitmap {
public:
    // What a new bitmap's pixels hold: cleared to transparent black, or whatever the reused
    // buffer held (for producers that overwrite every pixel anyway).
    enum class Contents { Cleared, Uninitialised };

    // Releases adopted memory (see wrap()).
    using ReleaseFunction = std::function<void(std::uint8_t*)>;

    Bitmap() = default;
    // A width×height bitmap from the shared pool. rowBytes 0 means width·4; a smaller value
    // than width·4 is raised to it. Non-positive sizes give a null bitmap.
    Bitmap(int width, int height, PixelLayout layout, Contents contents = Contents::Cleared, int rowBytes = 0);
    Bitmap(int width, int height, PixelLayout layout, BitmapPool& pool, Contents contents = Contents::Cleared,
           int rowBytes = 0);
    ~Bitmap();

    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Adopts memory someone else allocated (a decoder's frame, a mapped buffer); release is
    // called once with data when the bitmap dies. No copy is made.
    static Bitmap wrap(std::uint8_t* data, int width, int height, int rowBytes, PixelLayout layout,
                       ReleaseFunction release);

    bool isNull() const { return m_data == nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int rowBytes() const { return m_rowBytes; }
    PixelLayout layout() const { return m_layout; }
    // rowBytes·height: the bytes the pixels span.
    std::size_t byteCount() const { return std::size_t(m_rowBytes) * std::size_t(m_height); }

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::uint8_t* scanLine(int y) { return m_data + std::ptrdiff_t(y) * m_rowBytes; }
    const std::uint8_t* scanLine(int y) const { return m_data + std::ptrdiff_t(y) * m_rowBytes; }

    // The channels of one pixel as stored (no premultiplication change); (x, y) from top-left.
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 value);
    // Every pixel set to value (channels as stored).
    void fill(Rgba8 value);

    // A deep copy with tightly packed rows, from the shared pool.
    Bitmap clone() const;
    // A copy in another layout (swizzled, premultiplied or unpremultiplied as needed).
    Bitmap converted(PixelLayout layout) const;
    // Converts the pixels in place; the row bytes stay.
    void convertTo(PixelLayout layout);

    // True when both have the same size, layout and pixel bytes (row padding ignored).
    bool samePixels(const Bitmap& other) const;

    // A deep copy as a QImage: BGRA and RGBA keep their bytes (Format_ARGB32[_Premultiplied],
    // Format_RGBA8888[_Premultiplied]); ARGB becomes Format_ARGB32[_Premultiplied].
    QImage toQImage() const;
    // A QImage reading this bitmap's memory without a copy; valid while the bitmap lives and
    // is not moved. Null for ARGB layouts, which QImage cannot describe.
    QImage asQImage() const;
    // A copy of any QImage in the given layout (indexed, RGB32, 16-bit... all converted). A
    // null image gives a null bitmap.
    static Bitmap fromQImage(const QImage& image, PixelLayout layout);

private:
    friend class BitmapPool;
    Bitmap(std::uint8_t* data, int width, int height, int rowBytes, PixelLayout layout, ReleaseFunction release);
    void reset() noexcept;

    std::uint8_t* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_rowBytes = 0;
    PixelLayout m_layout = PixelLayout::BGRAPremultiplied;
    ReleaseFunction m_release;
};

} // namespace imaging
