#pragma once

// A bitmap representation of an image: pixel memory described by size, samples, row bytes
// and a colour-space name. New representations hold R,G,B,A bytes with premultiplied alpha,
// as decoders and snapshots deliver them; the vector-operation helpers below reorder them to
// A,R,G,B (and back) in place, so the bytes mean what the last operation made of them.
//
// Pixel memory is shared between representations that wrap the same block (see
// wrappingData), so a wrapped block lives as long as its last user.

#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

class DXImage;

inline const QString DXCalibratedRGBColorSpace = QStringLiteral("NSCalibratedRGBColorSpace");
inline const QString DXDeviceRGBColorSpace = QStringLiteral("NSDeviceRGBColorSpace");

// What the vector image operations need to know of a buffer.
struct DXVImageBuffer {
    std::uint8_t* data = nullptr;
    std::size_t height = 0;
    std::size_t width = 0;
    std::size_t rowBytes = 0;
};

class DXBitmapImageRep {
public:
    struct Format {
        int pixelsWide = 0;
        int pixelsHigh = 0;
        int bitsPerSample = 8;
        int samplesPerPixel = 4;
        bool hasAlpha = true;
        bool isPlanar = false;
        int bytesPerRow = 0; // 0: pixelsWide × bitsPerPixel ÷ 8
        int bitsPerPixel = 32;
        bool alphaPremultiplied = true;
        QString colorSpaceName = DXCalibratedRGBColorSpace;
    };

    // New zeroed pixel memory of that format; null for a size or layout that cannot hold pixels.
    static std::shared_ptr<DXBitmapImageRep> withFormat(const Format& format);
    // Shares `data` (at least bytesPerRow × pixelsHigh bytes); null when the format is unusable.
    static std::shared_ptr<DXBitmapImageRep> wrappingData(std::shared_ptr<std::uint8_t[]> data, const Format& format);
    // A copy of a decoded picture as R,G,B,A premultiplied; null for a null image.
    static std::shared_ptr<DXBitmapImageRep> fromQImage(const QImage& image,
                                                        const QString& colorSpaceName = DXCalibratedRGBColorSpace);

    const Format& format() const { return m_format; }
    int pixelsWide() const { return m_format.pixelsWide; }
    int pixelsHigh() const { return m_format.pixelsHigh; }
    int bytesPerRow() const { return m_format.bytesPerRow; }
    const QString& colorSpaceName() const { return m_format.colorSpaceName; }
    std::uint8_t* bitmapData() { return m_data.get(); }
    const std::uint8_t* bitmapData() const { return m_data.get(); }
    const std::shared_ptr<std::uint8_t[]>& sharedData() const { return m_data; }
    // Size in points; the pixel size unless set otherwise.
    QSizeF size() const { return m_size; }
    void setSize(QSizeF size) { m_size = size; }

    // A copy of the pixels as a QImage, read as R,G,B,A (8-bit, 4 samples, chunky); a
    // 3-sample representation as RGB. Null for other layouts.
    QImage toQImage() const;

    // --- vector-operation support ---

    // width × height from the size (integer parts), 8-bit R,G,B,A in packed rows, the named
    // colour space; null when either is 0.
    static std::shared_ptr<DXBitmapImageRep> imageRepForVImageOperations(QSizeF size, const QString& colorSpaceName);
    // Chunky, with alpha, 8 bits per sample, 4 samples per pixel.
    bool isVImageCompatible() const;
    // All zero when not compatible.
    DXVImageBuffer vImageBuffer();
    // YES: every pixel's R,G,B,A becomes A,R,G,B; NO: A,R,G,B becomes R,G,B,A. Nothing when
    // not compatible.
    void permuteInPlaceRGBAtoARGB(bool toARGB);
    // width × height packed 4-byte pixels, straight (un-premultiplied) colour, in the order
    // A,R,G,B (YES) or R,G,B,A (NO); a 3-sample source becomes opaque. Null (and a log line)
    // for planar sources, samples other than 8 bits, and layouts other than 24 or 32 bits.
    std::unique_ptr<std::uint8_t[]> create32BitDataAndPermuteRGBAtoARGB(bool toARGB) const;
    // The pixels scaled (three-lobe Lanczos, edges extended) to `size` (rounded down) in a new
    // image of one R,G,B,A representation. `formatIsARGB` says whether these pixels are
    // already A,R,G,B; when not, a reordered copy is scaled and the receiver stays as it is.
    // Null when not compatible or the size is empty.
    std::shared_ptr<DXImage> scaledImageWithSize(QSizeF size, bool formatIsARGB) const;

private:
    DXBitmapImageRep(std::shared_ptr<std::uint8_t[]> data, const Format& format);
    static bool normalise(Format* format);

    std::shared_ptr<std::uint8_t[]> m_data;
    Format m_format;
    QSizeF m_size;
};
