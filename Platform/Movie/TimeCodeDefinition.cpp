/*
 * Builds a counting definition from a frame rate and converts between time-code records and frame
 * numbers under it. frameNumber subtracts the numbers that drop-frame counting skips. record adds
 * those numbers back before it splits the count into hours, minutes, seconds and frames. So a
 * drop-frame count lands on labels that exist again.
 */
#include "TimeCodeDefinition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace moviekit {

namespace {
// Frame numbers skipped at each minute not divisible by ten.
int64_t droppedPerMinute(uint8_t numberOfFrames) { return numberOfFrames <= 30 ? 2 : 4; }
} // namespace

TimeCodeDefinition TimeCodeDefinition::forRate(TimeScale timeScale, TimeValue frameDuration) {
    TimeCodeDefinition d;
    d.timeScale = timeScale;
    d.frameDuration = frameDuration > 0 ? frameDuration : 1;
    const double rate = double(timeScale) / double(d.frameDuration);
    // The nominal count is the rate rounded and clamped to 1…255: 2500/100 gives 25, and
    // 30000/1001 (about 29.97) gives 30.
    d.numberOfFrames = uint8_t(std::clamp<long>(std::lround(rate), 1, 255));
    // The 0.005 frames-per-second tolerance lets nearby integer pairs, such as 2997/100, count as
    // the NTSC rate.
    const bool ntsc30 = std::fabs(rate - 30000.0 / 1001.0) < 0.005;
    const bool ntsc60 = std::fabs(rate - 60000.0 / 1001.0) < 0.005;
    d.flags = TwentyFourHourMax | (ntsc30 || ntsc60 ? DropFrame : 0);
    return d;
}

int64_t TimeCodeDefinition::frameNumber(const TimeCodeRecord& r) const {
    const int64_t nominal = numberOfFrames;
    // Counted as if no numbers were skipped: at 25 frames, 01:00:00:00 gives 25 × 3600 = 90000.
    int64_t frame = nominal * (3600 * int64_t(r.hours) + 60 * int64_t(r.minutes) + r.seconds) + r.frames;
    if (isDropFrame() && nominal > 0) {
        const int64_t totalMinutes = 60 * int64_t(r.hours) + r.minutes;
        // Every minute except each tenth skips numbers: at 30 frames, 00:10:00;00 gives 18000 − 2
        // × (10 − 1) = 17982.
        frame -= droppedPerMinute(numberOfFrames) * (totalMinutes - totalMinutes / 10);
    }
    return r.negative ? -frame : frame;
}

TimeCodeRecord TimeCodeDefinition::record(int64_t frameNumber) const {
    TimeCodeRecord r;
    const int64_t nominal = numberOfFrames;
    // A zero frame count, possible only from a definition set or parsed directly, returns the
    // all-zero record instead of dividing by zero.
    if (nominal <= 0) {
        return r;
    }
    r.negative = frameNumber < 0;
    // The sign goes into the record and the magnitude is counted, so negative frames mirror
    // positive ones.
    int64_t frame = std::llabs(frameNumber);
    if (isDropFrame()) {
        const int64_t dropped = droppedPerMinute(numberOfFrames);
        // At 30 frames a ten-minute block holds 17982 frames and a dropped minute 1798. Frame
        // 17982 gives tens 1, rest 0, hence 18000, which is 00:10:00;00. Frame 1800 gives rest
        // 1800, hence 1802, which is 00:01:00;02.
        const int64_t perTenMinutes = 600 * nominal - 9 * dropped;
        const int64_t perMinute = 60 * nominal - dropped;
        const int64_t tens = frame / perTenMinutes;
        const int64_t rest = frame % perTenMinutes;
        frame += 9 * dropped * tens;
        if (rest >= dropped) {
            frame += dropped * ((rest - dropped) / perMinute);
        }
    }
    int64_t seconds = frame / nominal;
    r.frames = uint8_t(frame % nominal);
    int64_t hours = seconds / 3600;
    // Under the 24-hour maximum, 25 hours of frames read as hour 1.
    if (flags & TwentyFourHourMax) {
        hours %= 24;
    }
    r.hours = uint8_t(hours);
    r.minutes = uint8_t((seconds / 60) % 60);
    r.seconds = uint8_t(seconds % 60);
    return r;
}

} // namespace moviekit
