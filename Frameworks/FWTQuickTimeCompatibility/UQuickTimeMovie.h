#pragma once

// Plain functions over the movie toolbox: a movie file's duration, flattening, and counting,
// finding and creating tracks by media type. Failures come back as 16-bit result codes; each
// failed toolbox call is written to the log with its name.

#include "FourCC.h"
#include "MovieTypes.h"
#include "ResultCode.h"

#include <QString>

namespace moviekit {
class Media;
class Movie;
class Track;
}

namespace UQuickTimeMovie {

// Seconds of the movie file at path (0 first, and on failure).
moviekit::ResultCode GetDuration(const QString& path, double* seconds);
// A self-contained copy of the movie at path (replacing what is there).
moviekit::ResultCode FlattenMovieToFile(const moviekit::Movie* movie, const QString& path, moviekit::FourCC creator);

long GetTrackCount(const moviekit::Movie* movie);
long GetTrackCountForMediaType(const moviekit::Movie* movie, moviekit::FourCC mediaType);
// The index-th (from 1) track of that media type, or none.
moviekit::Track* GetTrackForMediaTypeAtIndex(const moviekit::Movie* movie, moviekit::FourCC mediaType, long index);
// A new track of width × height with full sound volume, in `layer`, with new media of that type
// and time scale. -50 without a movie or with a negative time scale.
moviekit::ResultCode CreateNewTrack(moviekit::Movie* movie, moviekit::FourCC mediaType, long width, long height,
                                    short layer, moviekit::TimeScale timeScale, moviekit::Track** track,
                                    moviekit::Media** media);

long GetAudioTrackCount(const moviekit::Movie* movie);
moviekit::Track* GetAudioTrackAtIndex(const moviekit::Movie* movie, long index);
moviekit::ResultCode CreateNewAudioTrack(moviekit::Movie* movie, moviekit::TimeScale timeScale,
                                         moviekit::Track** track, moviekit::Media** media);
long GetVideoTrackCount(const moviekit::Movie* movie);
moviekit::Track* GetVideoTrackAtIndex(const moviekit::Movie* movie, long index);
moviekit::ResultCode CreateNewVideoTrack(moviekit::Movie* movie, long width, long height, short layer,
                                         moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media);
long GetTweenTrackCount(const moviekit::Movie* movie);
moviekit::Track* GetTweenTrackAtIndex(const moviekit::Movie* movie, long index);

} // namespace UQuickTimeMovie
