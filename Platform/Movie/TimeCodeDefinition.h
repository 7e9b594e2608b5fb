#pragma once

#include "MovieTypes.h"

#include <cstdint>

namespace moviekit {

// A time code as hours, minutes, seconds and frames, with a sign for negative times.
struct TimeCodeRecord {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
    bool negative = false;
    bool operator==(const TimeCodeRecord&) const = default;
};

// How a time-code track counts: time scale ÷ frame duration frames per second, numbered in
// numberOfFrames per second, with the flags below.
struct TimeCodeDefinition {
    static constexpr uint32_t DropFrame = 0x1;
    static constexpr uint32_t TwentyFourHourMax = 0x2;
    static constexpr uint32_t NegativeTimesOK = 0x4;
    static constexpr uint32_t Counter = 0x8;

    uint32_t flags = TwentyFourHourMax;
    TimeScale timeScale = 2500;
    TimeValue frameDuration = 100;
    uint8_t numberOfFrames = 25;

    // The definition for a rate of timeScale ÷ frameDuration frames per second. Drop-frame
    // numbering exists only for the NTSC rates (30000/1001 and 60000/1001 per second): it
    // skips frame numbers so the count keeps pace with the clock, which has no meaning at a
    // whole rate, and readers refuse a drop-frame track at other rates. So the flag is set at
    // those two rates alone; the 24-hour maximum always.
    static TimeCodeDefinition forRate(TimeScale timeScale, TimeValue frameDuration);

    bool isDropFrame() const { return flags & DropFrame; }

    // Frame number of a time code under this definition (negative for negative records).
    int64_t frameNumber(const TimeCodeRecord& record) const;
    // Time code of a frame number; hours wrap at 24 under the 24-hour maximum.
    TimeCodeRecord record(int64_t frameNumber) const;

    bool operator==(const TimeCodeDefinition&) const = default;
};

} // namespace moviekit
