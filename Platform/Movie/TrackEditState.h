#pragma once

#include "EditList.h"

#include <cstdint>
#include <vector>

namespace moviekit {

// A track's edit list as it was: applying it later puts the track back to that arrangement.
// Holding one costs a pointer, since edit lists are shared, not copied.
struct TrackEditState {
    uint32_t trackID = 0;
    EditList edits;
};

// Every track's edit list as it was.
struct MovieEditState {
    std::vector<TrackEditState> tracks;
};

} // namespace moviekit
