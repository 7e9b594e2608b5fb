#pragma once

// Plain functions over the movie toolbox: a movie file's duration, rendering pictures that a
// program makes into a movie file, flattening, counting, finding and creating tracks by media
// type, and a volume envelope for a sound track. Failures come back as 16-bit result codes; each
// failed toolbox call is written to the log with its name.

#include "FourCC.h"
#include "MovieTypes.h"
#include "ResultCode.h"

#include "Bitmap.h"

#include <QString>
#include <QVariant>

namespace moviekit {
struct ExportSetting;
class Media;
class Movie;
class Track;
} // namespace moviekit

namespace UQuickTimeMovie {

// Seconds of the movie file at path (0 first, and on failure).
moviekit::ResultCode GetDuration(const QString& path, double* seconds);
// One picture of a rendered movie: RenderMovie asks for the picture that starts at `time`
// (units of the render's time scale); the data procedure answers it (any pixel layout) and
// how long it shows.
struct RenderMovieFrame {
    moviekit::TimeValue time = 0;
    imaging::Bitmap picture;
    moviekit::TimeValue duration = 0;
};
// The property the render asks its property procedure for: the pictures' size (a QSize).
inline constexpr moviekit::FourCC kRenderMoviePropertyDimensions = moviekit::fourCC("dimn");
// Answers a property of the rendered pictures into *value; an error code when it cannot.
using RenderMoviePropertyProc = moviekit::ResultCode (*)(void* context, moviekit::FourCC property, QVariant* value);
// Fills the frame asked for; EndOfFile (-39) when there are no more pictures, another code
// to stop the render with that error.
using RenderMovieDataProc = moviekit::ResultCode (*)(void* context, RenderMovieFrame* frame);

// Writes a movie file at path from the pictures the data procedure hands out, one after the
// other from time 0, through the export setting (the export component). -50 when the path,
// the setting, either procedure or the context is missing. The pictures wait in a spool
// file, so memory holds one at a time; a failed render leaves no file.
moviekit::ResultCode RenderMovie(const QString& path, moviekit::TimeScale timeScale,
                                 const moviekit::ExportSetting* exportComponent, RenderMoviePropertyProc propertyProc,
                                 RenderMovieDataProc dataProc, void* context);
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
moviekit::ResultCode CreateNewAudioTrack(moviekit::Movie* movie, moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media);
long GetVideoTrackCount(const moviekit::Movie* movie);
moviekit::Track* GetVideoTrackAtIndex(const moviekit::Movie* movie, long index);
moviekit::ResultCode CreateNewVideoTrack(moviekit::Movie* movie, long width, long height, short layer,
                                         moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media);
long GetTweenTrackCount(const moviekit::Movie* movie);
moviekit::Track* GetTweenTrackAtIndex(const moviekit::Movie* movie, long index);
// A volume envelope for the sound track, in seconds of movie time: silence at times[0]
// rising to `volume` (1.0 full) at times[1], held until times[2], falling to silence at
// times[3]. A new 'twen' track holds one 16-bit tween sample per segment of non-zero length;
// the sound track refers to it ('ssrc') and its input map says the reference modifies its
// volume. -50 without a movie or a sound track, or when the times are not in order.
moviekit::ResultCode CreateNewTweenTrackForAudioTrack(moviekit::Movie* movie, moviekit::Track* audioTrack,
                                                      const double times[4], double volume);

} // namespace UQuickTimeMovie
