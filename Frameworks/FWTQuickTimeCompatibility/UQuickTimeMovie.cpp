#include "UQuickTimeMovie.h"

#include "DXLog.h"
#include "StDataRef.h"

#include "Movie.h"

namespace UQuickTimeMovie {

namespace {
constexpr moviekit::FourCC kTween = moviekit::fourCC("twen");
}

moviekit::ResultCode GetDuration(const QString& path, double* seconds)
{
    if (seconds)
        *seconds = 0;
    if (path.isEmpty()) {
        DXLog("%s: inPath is nil...", "GetDuration");
        return 0;
    }
    StDataRef dataRef(path);
    moviekit::ResultCode error = moviekit::Result::NoError;
    auto movie = moviekit::Movie::openFile(dataRef.GetDataRef(), moviekit::Movie::Permission::ReadOnly, &error);
    if (!movie && error == moviekit::Result::NoError)
        error = moviekit::Result::NoMovieFound;
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "NewMovieFromDataRef", __FILE__, __LINE__);
        DXLog("%s: Failed to open movie at path %@...", "GetDuration", path);
        return error;
    }
    if (seconds && movie->timeScale() > 0)
        *seconds = double(movie->duration()) / double(movie->timeScale());
    return 0;
}

moviekit::ResultCode FlattenMovieToFile(const moviekit::Movie* movie, const QString& path, moviekit::FourCC)
{
    if (!movie)
        return moviekit::Result::ParameterError;
    const moviekit::ResultCode error = movie->flattenToFile(path);
    if (error != moviekit::Result::NoError)
        DXLogError(error, "FlattenMovieDataToDataRef", __FILE__, __LINE__);
    return error;
}

long GetTrackCount(const moviekit::Movie* movie)
{
    return movie ? movie->trackCount() : 0;
}

long GetTrackCountForMediaType(const moviekit::Movie* movie, moviekit::FourCC mediaType)
{
    long count = 0;
    for (long i = 1; i <= GetTrackCount(movie); ++i) {
        if (movie->track(int(i))->mediaType() == mediaType)
            ++count;
    }
    return count;
}

moviekit::Track* GetTrackForMediaTypeAtIndex(const moviekit::Movie* movie, moviekit::FourCC mediaType, long index)
{
    long seen = 0;
    for (long i = 1; i <= GetTrackCount(movie); ++i) {
        moviekit::Track* track = movie->track(int(i));
        if (track->mediaType() == mediaType && ++seen == index)
            return track;
    }
    return nullptr;
}

moviekit::ResultCode CreateNewTrack(moviekit::Movie* movie, moviekit::FourCC mediaType, long width, long height,
                                    short layer, moviekit::TimeScale timeScale, moviekit::Track** track,
                                    moviekit::Media** media)
{
    if (!movie) {
        DXLog("%s: Error - inMovie is NULL...", "CreateNewTrack");
        return moviekit::Result::ParameterError;
    }
    if (timeScale < 0) {
        DXLog("%s: Error - inTimeScale is %ld...", "CreateNewTrack", long(timeScale));
        return moviekit::Result::ParameterError;
    }
    moviekit::ResultCode error = moviekit::Result::NoError;
    moviekit::Track* newTrack = movie->newTrack(QSizeF(double(width), double(height)), 1.0, &error);
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "NewMovieTrack", __FILE__, __LINE__);
        return error;
    }
    if (!newTrack) {
        DXLog("%s: Failed to create new track...", "CreateNewTrack");
        return moviekit::Result::InvalidTrack;
    }
    if (layer != 0)
        newTrack->setLayer(layer);
    if (track)
        *track = newTrack;
    moviekit::Media* newMedia = newTrack->newMedia(mediaType, timeScale, &error);
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "NewTrackMedia", __FILE__, __LINE__);
        return error;
    }
    if (!newMedia) {
        DXLog("%s: Failed to create track media with inTimeScale=%ld...", "CreateNewTrack", long(timeScale));
        return moviekit::Result::InvalidMedia;
    }
    if (media)
        *media = newMedia;
    return moviekit::Result::NoError;
}

long GetAudioTrackCount(const moviekit::Movie* movie)
{
    return GetTrackCountForMediaType(movie, moviekit::MediaType::Sound);
}

moviekit::Track* GetAudioTrackAtIndex(const moviekit::Movie* movie, long index)
{
    return GetTrackForMediaTypeAtIndex(movie, moviekit::MediaType::Sound, index);
}

moviekit::ResultCode CreateNewAudioTrack(moviekit::Movie* movie, moviekit::TimeScale timeScale,
                                         moviekit::Track** track, moviekit::Media** media)
{
    return CreateNewTrack(movie, moviekit::MediaType::Sound, 0, 0, 0, timeScale, track, media);
}

long GetVideoTrackCount(const moviekit::Movie* movie)
{
    return GetTrackCountForMediaType(movie, moviekit::MediaType::Video);
}

moviekit::Track* GetVideoTrackAtIndex(const moviekit::Movie* movie, long index)
{
    return GetTrackForMediaTypeAtIndex(movie, moviekit::MediaType::Video, index);
}

moviekit::ResultCode CreateNewVideoTrack(moviekit::Movie* movie, long width, long height, short layer,
                                         moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media)
{
    return CreateNewTrack(movie, moviekit::MediaType::Video, width, height, layer, timeScale, track, media);
}

long GetTweenTrackCount(const moviekit::Movie* movie)
{
    return GetTrackCountForMediaType(movie, kTween);
}

moviekit::Track* GetTweenTrackAtIndex(const moviekit::Movie* movie, long index)
{
    return GetTrackForMediaTypeAtIndex(movie, kTween, index);
}

} // namespace UQuickTimeMovie
