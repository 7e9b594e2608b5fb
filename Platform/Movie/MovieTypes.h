#pragma once

#include <cstdint>

namespace moviekit {

// A time in units of some time scale (movie, track edits: the movie's scale; media: the
// media's scale). 64-bit throughout: projects may run for days at high scales.
using TimeValue = int64_t;

// Units per second.
using TimeScale = int32_t;

// 16.16 fixed-point number, as rates and dimensions are stored.
using Fixed = int32_t;
inline constexpr Fixed FixedOne = 0x10000;

inline constexpr Fixed toFixed(double value) { return Fixed(value * 65536.0 + (value < 0 ? -0.5 : 0.5)); }
inline constexpr double fromFixed(Fixed value) { return double(value) / 65536.0; }

// A colour of three 16-bit channels (operation colour of graphics modes).
struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool operator==(const RGBColor&) const = default;
};

// Graphics transfer modes a video media may use to draw.
namespace GraphicsMode {
inline constexpr int16_t Copy = 0;
inline constexpr int16_t DitherCopy = 0x40;
inline constexpr int16_t Blend = 32;
inline constexpr int16_t Transparent = 36;
inline constexpr int16_t StraightAlpha = 256;
inline constexpr int16_t PremulWhiteAlpha = 257;
inline constexpr int16_t PremulBlackAlpha = 258;
inline constexpr int16_t StraightAlphaBlend = 260;
inline constexpr int16_t Composition = 259;
} // namespace GraphicsMode

// Flags of AddMediaSample.
namespace SampleFlags {
inline constexpr uint32_t NotSync = 1; // not a key frame
} // namespace SampleFlags

} // namespace moviekit
