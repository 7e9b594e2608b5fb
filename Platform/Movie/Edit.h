#pragma once

#include "MovieTypes.h"

namespace moviekit {

// One segment of a track's edit list: `duration` units of movie time that play the track's
// media from `mediaTime` at `rate` (16.16), or nothing at all when mediaTime is -1 (an empty
// segment).
struct Edit {
    TimeValue duration = 0;
    TimeValue mediaTime = -1;
    Fixed rate = FixedOne;

    bool isEmpty() const { return mediaTime < 0; }
    bool operator==(const Edit&) const = default;
};

// The time scales that relate an edit's movie time to its media time.
struct EditScales {
    TimeScale movieScale = 600;
    TimeScale mediaScale = 600;
};

// Media units covered by `movieUnits` of an edit at `rate`, rounded toward zero.
TimeValue mediaUnitsForMovieUnits(TimeValue movieUnits, Fixed rate, const EditScales& scales);
// Movie units that play `mediaUnits` at `rate`, rounded to the nearest unit.
TimeValue movieUnitsForMediaUnits(TimeValue mediaUnits, Fixed rate, const EditScales& scales);

} // namespace moviekit
