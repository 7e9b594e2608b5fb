#pragma once

#include "ResultCode.h"
#include "TimeCodeDefinition.h"

namespace moviekit {

class Movie;
class Track;

// The time-code track of a movie: a disabled 'tmcd' track whose media has one sample, the
// big-endian 32-bit frame number of the start time code, lasting the whole movie.
namespace TimeCodeTrack {

// Adds such a track at movie time 0 for `duration` (movie units; at least one unit) with a
// description that holds `definition` and an empty 'name' source reference. The media's
// time scale is the definition's.
Track* add(Movie& movie, const TimeCodeDefinition& definition, const TimeCodeRecord& start, TimeValue duration,
           ResultCode* error = nullptr);

// The movie's first time-code track, or none.
Track* find(const Movie& movie);

// The definition and start frame number stored in a time-code track.
ResultCode read(const Track& track, TimeCodeDefinition* definition, int64_t* startFrame);

// The time code at movie time 0, as the track's definition counts; all zero without one.
TimeCodeRecord startTimeCode(const Movie& movie);

} // namespace TimeCodeTrack

} // namespace moviekit
