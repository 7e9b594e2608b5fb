/*
 * Wraps the movie toolbox for whole-movie and whole-track work: reading a movie file's duration,
 * rendering pictures from caller procedures into an exported movie, flattening a movie, and
 * counting and finding tracks of one media type. It also creates tracks with their media and
 * builds a tween track that fades an audio track's volume in and out. The count and find helpers
 * walk tracks by 1-based index, and the typed wrappers pass them fixed media types. RenderMovie
 * and the tween builder both make their tracks through CreateNewTrack, add samples to the new
 * media, then insert that media into the track. Errors are logged and returned as result codes.
 */
#include "UQuickTimeMovie.h"

#include "DXLog.h"
#include "StDataRef.h"

#include "AtomContainer.h"
#include "ExportSetting.h"
#include "ImageDescription.h"
#include "Movie.h"
#include "MovieExporter.h"
#include "SpoolStorage.h"

#include "StandardPaths.h"

#include <QImage>
#include <QSize>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UQuickTimeMovie {

namespace {

// Media type of tween tracks and also the root atom type inside each tween sample.
constexpr moviekit::FourCC kTween = moviekit::fourCC("twen");

// Four-byte big-endian atom payload; for example 3 becomes the bytes 00 00 00 03.
QByteArray bigEndian32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One tween sample: a 16-bit integer tween (type 1) from `from` to `to`.
QByteArray tweenSample(std::int16_t from, std::int16_t to) {
    moviekit::AtomContainer container;
    const auto tween = container.insertChild(moviekit::AtomContainer::Root, kTween, 1);
    container.insertChild(tween, moviekit::fourCC("twnt"), 1, bigEndian32(1));
    // The payload holds both endpoints big-endian, `from` in bytes 0–1 and `to` in bytes 2–3; for
    // example 0 to 255 gives 00 00 00 FF.
    QByteArray values(4, '\0');
    qToBigEndian(from, values.data());
    qToBigEndian(to, values.data() + 2);
    container.insertChild(tween, moviekit::fourCC("data"), 1, values);
    return container.bytes();
}

} // namespace

// Opens the movie read-only and writes duration divided by time scale. seconds is zeroed first, so
// every failure leaves 0; an empty path is logged but returns 0, not an error.
moviekit::ResultCode GetDuration(const QString& path, double* seconds) {
    if (seconds)
        *seconds = 0;
    if (path.isEmpty()) {
        DXLog("%s: inPath is nil...", "GetDuration");
        return 0;
    }
    StDataRef dataRef(path);
    moviekit::ResultCode error = moviekit::Result::NoError;
    auto movie = moviekit::Movie::openFile(dataRef.GetDataRef(), moviekit::Movie::Permission::ReadOnly, &error);
    // A null movie with no error reported still counts as a failure, so movie is never
    // dereferenced null below.
    if (!movie && error == moviekit::Result::NoError)
        error = moviekit::Result::NoMovieFound;
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "NewMovieFromDataRef", __FILE__, __LINE__);
        DXLog("%s: Failed to open movie at path %@...", "GetDuration", path);
        return error;
    }
    // A time scale of 0 would divide by zero, so seconds then stays 0; for example duration 1200
    // at scale 600 gives 2.0.
    if (seconds && movie->timeScale() > 0)
        *seconds = double(movie->duration()) / double(movie->timeScale());
    return 0;
}

// Builds a temporary movie from pictures that dataProc supplies one per call, then exports it to
// path through exportComponent. propertyProc is asked once, for the dimensions; dataProc is called
// with each next start time until it returns EndOfFile. Every argument is required and the time
// scale must be positive.
moviekit::ResultCode RenderMovie(const QString& path, moviekit::TimeScale timeScale,
                                 const moviekit::ExportSetting* exportComponent, RenderMoviePropertyProc propertyProc,
                                 RenderMovieDataProc dataProc, void* context) {
    if (path.isEmpty() || !exportComponent || !propertyProc || !dataProc || !context || timeScale <= 0)
        return moviekit::Result::ParameterError;
    QVariant dimensions;
    moviekit::ResultCode error = propertyProc(context, kRenderMoviePropertyDimensions, &dimensions);
    const QSize size = dimensions.toSize();
    // Sizes above 65535 are refused because the raw image description below takes width and height
    // as 16-bit values.
    if (error == moviekit::Result::NoError && (size.isEmpty() || size.width() > 65535 || size.height() > 65535))
        error = moviekit::Result::ParameterError;
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "MovieExportAddDataSource", __FILE__, __LINE__);
        return error;
    }
    // The pictures wait on disk (raw, four bytes a pixel) until the export reads them.
    std::shared_ptr<moviekit::SpoolStorage> spool = moviekit::SpoolStorage::create(
        platform::StandardPaths::cachesDirectory() + QStringLiteral("/moviekit"), &error);
    // If the spool cannot be made, the movie is still built without one; the error that create
    // wrote is overwritten by the track creation below.
    std::unique_ptr<moviekit::Movie> movie =
        spool ? moviekit::Movie::newMovie(timeScale, spool) : moviekit::Movie::newMovie(timeScale);
    moviekit::Track* track = nullptr;
    moviekit::Media* media = nullptr;
    // A single video track at layer 0, the movie's size and its time scale holds every frame.
    if ((error = CreateNewVideoTrack(movie.get(), size.width(), size.height(), 0, timeScale, &track, &media))
        != moviekit::Result::NoError)
        return error;
    // One raw ARGB description serves every sample, since each frame is scaled to the same size.
    const auto description =
        moviekit::ImageDescription::rawARGB(std::uint16_t(size.width()), std::uint16_t(size.height()))
            .toSampleDescription();
    // Frame buffer reused for each sample, width × height × 4 bytes; for example 640 × 480 gives
    // 1,228,800 bytes.
    QByteArray bytes(qsizetype(size.width()) * size.height() * 4, Qt::Uninitialized);
    // Movie time at which the next frame starts; it advances by each frame's duration.
    moviekit::TimeValue time = 0;
    for (;;) {
        RenderMovieFrame frame;
        frame.time = time;
        error = dataProc(context, &frame);
        if (error == moviekit::Result::EndOfFile)
            break;
        // A frame without a picture or with a duration of 0 or less is an error, not skipped.
        if (error == moviekit::Result::NoError && (frame.picture.isNull() || frame.duration <= 0))
            error = moviekit::Result::ParameterError;
        if (error != moviekit::Result::NoError) {
            DXLogError(error, "MovieExportFromProceduresToDataRef", __FILE__, __LINE__);
            return error;
        }
        // Every picture is shown at the movie's size, whatever size the procedure drew it at.
        imaging::Bitmap argb = frame.picture.layout() == imaging::PixelLayout::ARGB
                                   ? std::move(frame.picture)
                                   : frame.picture.converted(imaging::PixelLayout::ARGB);
        // Scaling ignores aspect ratio, so a picture of other proportions is stretched to fill the
        // frame.
        if (argb.width() != size.width() || argb.height() != size.height()) {
            const QImage scaled = argb.toQImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            argb = imaging::Bitmap::fromQImage(scaled, imaging::PixelLayout::ARGB);
        }
        // Copying row by row packs the buffer at width × 4 bytes a row, whatever the bitmap's own
        // row stride.
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(bytes.data() + qsizetype(y) * size.width() * 4, argb.scanLine(y),
                        std::size_t(size.width()) * 4);
        moviekit::TimeValue at = 0;
        // The sample is added to the media and at receives its media time; that media span is then
        // inserted into the track with track time -1.
        if ((error = media->addSample(bytes, frame.duration, description, 0, &at)) != moviekit::Result::NoError
            || (error = track->insertMedia(-1, at, frame.duration)) != moviekit::Result::NoError) {
            DXLogError(error, "AddMediaSample", __FILE__, __LINE__);
            return error;
        }
        time += frame.duration;
    }
    // Exports the whole movie, from time 0 to its duration; on failure the exporter's message is
    // logged with the error.
    moviekit::MovieExporter exporter(*exportComponent);
    QString message;
    error = exporter.exportMovie(*movie, path, 0, movie->duration(), &message);
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "MovieExportFromProceduresToDataRef", __FILE__, __LINE__);
        DXLog("%s: %@", "RenderMovie", message);
    }
    return error;
}

// The FourCC argument is unused; only the movie and the path reach the flatten.
moviekit::ResultCode FlattenMovieToFile(const moviekit::Movie* movie, const QString& path, moviekit::FourCC) {
    if (!movie)
        return moviekit::Result::ParameterError;
    const moviekit::ResultCode error = movie->flattenToFile(path);
    if (error != moviekit::Result::NoError)
        DXLogError(error, "FlattenMovieDataToDataRef", __FILE__, __LINE__);
    return error;
}

// A null movie counts as having no tracks, which also ends the loops below before they touch it.
long GetTrackCount(const moviekit::Movie* movie) { return movie ? movie->trackCount() : 0; }

// Tracks are visited from index 1 to the track count, counting those whose media type matches.
long GetTrackCountForMediaType(const moviekit::Movie* movie, moviekit::FourCC mediaType) {
    long count = 0;
    for (long i = 1; i <= GetTrackCount(movie); ++i) {
        if (movie->track(int(i))->mediaType() == mediaType)
            ++count;
    }
    return count;
}

// Returns the index-th track, counted from 1, among those of mediaType, or null when there are
// fewer. With tracks video, sound, sound, index 2 for sound gives the third track; index 0 or
// below never matches.
moviekit::Track* GetTrackForMediaTypeAtIndex(const moviekit::Movie* movie, moviekit::FourCC mediaType, long index) {
    long seen = 0;
    for (long i = 1; i <= GetTrackCount(movie); ++i) {
        moviekit::Track* track = movie->track(int(i));
        if (track->mediaType() == mediaType && ++seen == index)
            return track;
    }
    return nullptr;
}

// Creates a track of the given size, then its media of mediaType at timeScale; both outputs are
// optional. *track is written before the media is made, so after a media failure the caller still
// holds the new track, which nothing here removes from the movie.
moviekit::ResultCode CreateNewTrack(moviekit::Movie* movie, moviekit::FourCC mediaType, long width, long height,
                                    short layer, moviekit::TimeScale timeScale, moviekit::Track** track,
                                    moviekit::Media** media) {
    if (!movie) {
        DXLog("%s: Error - inMovie is NULL...", "CreateNewTrack");
        return moviekit::Result::ParameterError;
    }
    // A time scale of 0 passes this check; only negative scales are refused.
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
    // Layer 0 leaves the new track at the layer it was created with.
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

long GetAudioTrackCount(const moviekit::Movie* movie) {
    return GetTrackCountForMediaType(movie, moviekit::MediaType::Sound);
}

moviekit::Track* GetAudioTrackAtIndex(const moviekit::Movie* movie, long index) {
    return GetTrackForMediaTypeAtIndex(movie, moviekit::MediaType::Sound, index);
}

moviekit::ResultCode CreateNewAudioTrack(moviekit::Movie* movie, moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media) {
    // Sound tracks have no picture, so width and height are passed as 0.
    return CreateNewTrack(movie, moviekit::MediaType::Sound, 0, 0, 0, timeScale, track, media);
}

long GetVideoTrackCount(const moviekit::Movie* movie) {
    return GetTrackCountForMediaType(movie, moviekit::MediaType::Video);
}

moviekit::Track* GetVideoTrackAtIndex(const moviekit::Movie* movie, long index) {
    return GetTrackForMediaTypeAtIndex(movie, moviekit::MediaType::Video, index);
}

moviekit::ResultCode CreateNewVideoTrack(moviekit::Movie* movie, long width, long height, short layer,
                                         moviekit::TimeScale timeScale, moviekit::Track** track,
                                         moviekit::Media** media) {
    return CreateNewTrack(movie, moviekit::MediaType::Video, width, height, layer, timeScale, track, media);
}

// Tween tracks are found by the same 'twen' media type that CreateNewTweenTrackForAudioTrack
// creates them with.
long GetTweenTrackCount(const moviekit::Movie* movie) { return GetTrackCountForMediaType(movie, kTween); }

moviekit::Track* GetTweenTrackAtIndex(const moviekit::Movie* movie, long index) {
    return GetTrackForMediaTypeAtIndex(movie, kTween, index);
}

// Adds a tween track that, with times in seconds, ramps from 0 up to `volume` between times[0] and
// times[1], holds until times[2] and ramps back to 0 by times[3]. An 'ssrc' reference and an input
// map of type 3 then tie it to audioTrack's volume.
moviekit::ResultCode CreateNewTweenTrackForAudioTrack(moviekit::Movie* movie, moviekit::Track* audioTrack,
                                                      const double times[4], double volume) {
    static const char* const kName = "CreateNewTweenTrackForAudioTrack";
    if (!movie) {
        DXLog("%s: Error - inMovie is NULL...", kName);
        return moviekit::Result::ParameterError;
    }
    if (!audioTrack) {
        DXLog("%s: Error - inAudioTrack is NULL...", kName);
        return moviekit::Result::ParameterError;
    }
    // Equal neighbouring times are allowed; they make a segment of length 0, which is skipped
    // below.
    if (!times || !(times[0] <= times[1] && times[1] <= times[2] && times[2] <= times[3])) {
        DXLog("%s: Error - inTime[] array is not monotonous...", kName);
        return moviekit::Result::ParameterError;
    }
    if (!audioTrack->media()) {
        DXLogError(moviekit::Result::InvalidMedia, "GetMediaTimeScale", __FILE__, __LINE__);
        return moviekit::Result::InvalidMedia;
    }
    // The tween media takes the audio media's time scale, so segment lengths count in the same
    // units.
    const moviekit::TimeScale scale = audioTrack->media()->timeScale();
    moviekit::Track* tweenTrack = nullptr;
    moviekit::Media* tweenMedia = nullptr;
    moviekit::ResultCode error = CreateNewTrack(movie, kTween, 0, 0, 0, scale, &tweenTrack, &tweenMedia);
    if (error != moviekit::Result::NoError) {
        DXLogError(error, "CreateNewTrack", __FILE__, __LINE__);
        return error;
    }
    // Seconds to media units, rounded; for example 1.5 s at scale 44100 gives 66150.
    moviekit::TimeValue t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = moviekit::TimeValue(std::llround(times[i] * double(scale)));
    // Volume 1.0 maps to 255, clamped to the 16-bit range; for example 0.5 gives 127.5, rounded to
    // 128.
    const auto v = std::int16_t(std::clamp<long>(std::lround(volume * 255.0), INT16_MIN, INT16_MAX));
    struct Segment {
        moviekit::TimeValue length;
        std::int16_t from;
        std::int16_t to;
    };
    // Fade in 0→v, hold v→v, fade out v→0; for example times 0, 1, 3, 4 give lengths of 1, 2 and 1
    // seconds in media units.
    const Segment segments[] = {{t[1] - t[0], 0, v}, {t[2] - t[1], v, v}, {t[3] - t[2], v, 0}};
    // Zero but for its size: the 'twen' format says what the samples are, since a
    // description without a format stands for "the previous one" when samples are added.
    const moviekit::SampleDescription description(kTween, {});
    moviekit::TimeValue total = 0;
    // The edit session is closed even after a failed sample, before that error is returned.
    tweenMedia->beginEdits();
    for (const Segment& segment : segments) {
        if (segment.length == 0)
            continue;
        moviekit::TimeValue at = 0;
        error = tweenMedia->addSample(tweenSample(segment.from, segment.to), segment.length, description, 0, &at);
        if (error != moviekit::Result::NoError) {
            DXLogError(error, "AddMediaSample", __FILE__, __LINE__);
            break;
        }
        total += segment.length;
    }
    tweenMedia->endEdits();
    if (error != moviekit::Result::NoError)
        return error;
    // When all four times are equal no sample was added and no media is inserted, but the
    // reference below is still made.
    if (total > 0) {
        // The start is in the movie's time scale, not the media's, rounded by adding 0.5 and
        // truncating; for example 2.0 s at 600 gives 1200.
        const auto start = moviekit::TimeValue(double(movie->timeScale()) * times[0] + 0.5);
        // The media from time 0 for total units is placed at start in the tween track.
        if ((error = tweenTrack->insertMedia(start, 0, total)) != moviekit::Result::NoError) {
            DXLogError(error, "InsertMediaIntoTrack", __FILE__, __LINE__);
            return error;
        }
    }
    // The returned reference index, 1 or more, becomes the input atom's id, which ties the input
    // map to this tween track.
    const int index = audioTrack->addReference(moviekit::fourCC("ssrc"), tweenTrack->id());
    if (index <= 0) {
        DXLogError(moviekit::Result::ParameterError, "AddTrackReference", __FILE__, __LINE__);
        return moviekit::Result::ParameterError;
    }
    // The reference's input: type 3 modifies the volume.
    moviekit::AtomContainer inputMap;
    const auto input = inputMap.insertChild(moviekit::AtomContainer::Root, 0x0000696e /* '\0\0in' */, index);
    inputMap.insertChild(input, 0x00007479 /* '\0\0ty' */, 1, bigEndian32(3));
    inputMap.insertChild(input, moviekit::fourCC("subi"), 1, bigEndian32(1));
    // Set last, once the reference whose index the map names exists.
    audioTrack->setInputMap(inputMap.bytes());
    return moviekit::Result::NoError;
}

} // namespace UQuickTimeMovie
