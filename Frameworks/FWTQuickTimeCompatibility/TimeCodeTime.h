#pragma once

#include <cstdint>

// A packed time code: hours, minutes, seconds, frames, one unsigned byte each, in that
// order. As one 32-bit little-endian word hours are bits 0–7 and frames bits 24–31.
struct TimeCodeTime {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t frames = 0;

    std::uint32_t word() const {
        return std::uint32_t(hours) | std::uint32_t(minutes) << 8 | std::uint32_t(seconds) << 16
               | std::uint32_t(frames) << 24;
    }
    static TimeCodeTime fromWord(std::uint32_t w) {
        return {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)};
    }
    bool operator==(const TimeCodeTime&) const = default;
};
