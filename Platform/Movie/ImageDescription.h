#pragma once

#include "RawAtom.h"
#include "SampleDescription.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace moviekit {

// The 86-byte image description of a video sample format, with its extension atoms
// ('rowb', 'pasp', 'colr', ...) in order.
struct ImageDescription {
    static constexpr int kSize = 86;

    FourCC codecType = fourCC("raw ");
    uint16_t dataRefIndex = 1;
    int16_t version = 2;
    int16_t revisionLevel = 0;
    FourCC vendor = 0;
    uint32_t temporalQuality = 0;
    uint32_t spatialQuality = 1024; // lossless
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t horizontalResolution = 72 << 16; // 16.16 dots per inch
    int32_t verticalResolution = 72 << 16;
    uint32_t dataSize = 0;
    uint16_t frameCount = 1;
    QByteArray name; // up to 31 bytes, stored as a Pascal string
    int16_t depth = 32;
    int16_t colorTableID = -1;
    std::vector<RawAtom> extensions;

    // Uncompressed 32-bit pixels in the byte order alpha, red, green, blue, rows of exactly
    // width × 4 bytes top row first, with the 'rowb' extension giving that row length.
    static ImageDescription rawARGB(uint16_t width, uint16_t height);

    // Reads a 'vide' sample description; nothing when its body is shorter than the fixed
    // part or its extensions are malformed.
    static std::optional<ImageDescription> fromSampleDescription(const SampleDescription& description);
    SampleDescription toSampleDescription() const;

    std::optional<QByteArray> extension(FourCC type) const;
    // Replaces the first extension of that type, or appends one.
    void setExtension(FourCC type, const QByteArray& payload);
    void removeExtension(FourCC type);

    // The 'pasp' extension: horizontal ÷ vertical spacing; 1.0 when absent or a spacing is 0.
    double pixelAspectRatio() const;
    void setPixelAspectRatio(uint32_t horizontalSpacing, uint32_t verticalSpacing);
    // The 'rowb' extension's row length in bytes, or 0.
    uint32_t rowBytes() const;

    bool operator==(const ImageDescription&) const = default;
};

} // namespace moviekit
