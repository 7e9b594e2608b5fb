#pragma once

#include <QSizeF>

namespace moviekit {

// The three aperture dimensions of a video track: the clean aperture (the picture without
// edge noise, at square pixels), the production aperture (the whole picture at square
// pixels) and the encoded pixels.
struct TrackAperture {
    QSizeF clean;
    QSizeF production;
    QSizeF encodedPixels;
    bool operator==(const TrackAperture&) const = default;
};

// Movie aperture modes: which of those dimensions a track reports as its own.
namespace ApertureMode {
inline constexpr uint32_t Classic = 0x636c6173;            // 'clas': the track's own dimensions
inline constexpr uint32_t CleanAperture = 0x636c6561;      // 'clea'
inline constexpr uint32_t ProductionAperture = 0x70726f64; // 'prod'
inline constexpr uint32_t EncodedPixels = 0x656e636f;      // 'enco'
} // namespace ApertureMode

} // namespace moviekit
