#pragma once

// A 32-bit bitmap for direct pixel work: 4 bytes per pixel in the order alpha, red, green,
// blue (byte 0 is alpha), 8 bits each, colour premultiplied by alpha. The buffer is the
// caller's or, when none is given, allocated (rows aligned to 32 bytes) and owned here.
//
// Used by one thread at a time.

#include "DXImage.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>

inline const QString DXSRGBColorSpace = QStringLiteral("sRGB");
inline const QString DXGrayColorSpace = QStringLiteral("Gray");

// Keys of a volume envelope's entries.
inline const QString QTAudioVolumeTweenEnvelopeTimeKey = QStringLiteral("time");
inline const QString QTAudioVolumeTweenEnvelopeVolumeKey = QStringLiteral("volume");

class DXBitmapContext {
public:
    // How the drawing side reads byte 0 of each pixel.
    enum class AlphaInfo {
        PremultipliedFirst, // alpha, colour premultiplied
        NoneSkipFirst,      // ignored (the pixel is opaque)
    };

    // Null (and a log line) for a zero width or height, a failed allocation, or a buffer
    // whose rows cannot hold width × 4 bytes. rowBytes 0 without a buffer: rows of
    // width × 4 rounded up to 32 bytes. An empty colour space means sRGB.
    static std::unique_ptr<DXBitmapContext> bitmapContextWithBuffer(std::uint8_t* buffer, unsigned width,
                                                                    unsigned height, unsigned rowBytes,
                                                                    const QString& colorspace = {});
    ~DXBitmapContext();
    DXBitmapContext(const DXBitmapContext&) = delete;
    DXBitmapContext& operator=(const DXBitmapContext&) = delete;

    std::uint8_t* buffer() const { return m_buffer; }
    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }
    unsigned rowBytes() const { return m_rowBytes; }
    const QString& colorspace() const { return m_colorspace; }
    // Whether the pixels can be drawn and read as an image, and how alpha is read.
    bool context() const { return m_hasContext; }
    AlphaInfo alphaInfo() const { return m_alphaInfo; }

    // A snapshot of the pixels (R,G,B,A premultiplied); null without a context.
    std::shared_ptr<DXImage> image() const;
    // Every pixel becomes the colour (with its alpha), replacing what was there.
    void eraseToColor(const QColor& color);
    // Writes a snapshot as PNG; true when a file exists at the path afterwards.
    bool savePNGFileAtPath(const QString& path) const;
    // Luma-matrix colour correction with a gamma; see the source for the formula.
    void colorCorrectWithRedFactor(double redFactor, double greenFactor, double blueFactor, double saturation,
                                   double gamma);
    // Keeps every n-th pixel of every n-th row, packed to the buffer's start.
    void subSampleWithFactor(unsigned factor);
    // Writes the value into byte 0 of every 4-byte unit of the buffer.
    void fillAlphaWithValue(std::uint8_t value);
    void flipVertical();
    void flipHorizotal();

private:
    DXBitmapContext() = default;
    bool makeContext(AlphaInfo alpha);

    std::uint8_t* m_buffer = nullptr;
    std::unique_ptr<std::uint8_t[]> m_ownedBuffer;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_rowBytes = 0;
    QString m_colorspace;
    bool m_hasContext = false;
    AlphaInfo m_alphaInfo = AlphaInfo::PremultipliedFirst;
};
