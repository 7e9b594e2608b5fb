/*
 * Thin static wrappers around moviekit for opening movies, cloning them, managing tracks, handling
 * time codes, storing user data, stepping between frames and drawing frame images. User-data
 * helpers keep every value as item 1 of its key. Integers and floats are stored as 4 big-endian
 * bytes. A byte block's length goes under the key one above its own. Frame stepping builds a list
 * of the movie times at which samples of enabled video tracks start, walking each track's edit
 * list, and then moves to the nearest one. Frame images are drawn from a clone of the movie, so
 * the caller's track flags and matrix stay untouched.
 */
#include "DXUQuickTimeMovie.h"

#include "UQuickTimeMovie.h"

#include "DXAdditions.h"
#include "DXComponentIsThreadSafe.h"
#include "DXLog.h"

#include "FrameRenderer.h"
#include "ImageDescription.h"
#include "KeyedArchive.h"
#include "Movie.h"
#include "TimeCodeTrack.h"

#include <QtEndian>

#include <cmath>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

using moviekit::FourCC;
using moviekit::ResultCode;
namespace Result = moviekit::Result;

namespace {

// User-data key whose presence and value getLoopModeOfMovie maps to a loop mode.
constexpr FourCC kLoop = moviekit::fourCC("LOOP");

// Most significant byte first, for example 1 becomes 00 00 00 01.
QByteArray bigEndian32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Item 1 of the type, or nothing when there is none or it is shorter than `minimumSize`.
std::optional<QByteArray> item1(const moviekit::Movie* movie, FourCC key, int minimumSize = 0) {
    // A null movie and a missing item both give nullopt. The minimum size lets callers read a
    // fixed-width value without running past a short item.
    if (!movie)
        return std::nullopt;
    QByteArray data;
    if (movie->userData().item(key, 1, &data) != Result::NoError || data.size() < minimumSize)
        return std::nullopt;
    return data;
}

ResultCode setItem1(moviekit::Movie* movie, FourCC key, const QByteArray& data) {
    // -1 stands in for a movie that is absent.
    if (!movie)
        return -1;
    return movie->userData().setItem(key, 1, data);
}

ResultCode setScalar(moviekit::Movie* movie, FourCC key, std::uint32_t bits) {
    const ResultCode error = setItem1(movie, key, bigEndian32(bits));
    // The failure is only logged, and the code is still handed back to the caller.
    if (error != Result::NoError)
        std::fprintf(stderr, "Cant set Movies User Data: %d\n", int(error));
    return error;
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Movie times at which a sample of the track's media starts playing.
void sampleStartTimes(const moviekit::Track& track, std::vector<moviekit::TimeValue>* out) {
    const moviekit::Media* media = track.media();
    if (!media)
        return;
    const moviekit::EditScales scales = track.scales();
    moviekit::TimeValue editStart = 0;
    for (const moviekit::Edit& edit : track.edits()) {
        if (!edit.isEmpty() && edit.rate > 0) {
            const moviekit::TimeValue mediaEnd =
                edit.mediaTime + moviekit::mediaUnitsForMovieUnits(edit.duration, edit.rate, scales);
            out->push_back(editStart);
            // A negative index from sampleIndexAtTime is clamped to 0. The loop ends when a sample
            // is missing or starts at or past the edit's media end.
            for (int64_t i = std::max<int64_t>(0, media->sampleIndexAtTime(edit.mediaTime));; ++i) {
                moviekit::SampleInfo info;
                if (!media->sampleInfo(i, &info) || info.mediaTime >= mediaEnd)
                    break;
                // A sample starting at or before the edit's media time is already covered by the
                // editStart pushed above.
                if (info.mediaTime > edit.mediaTime)
                    out->push_back(
                        editStart
                        + moviekit::movieUnitsForMediaUnits(info.mediaTime - edit.mediaTime, edit.rate, scales));
            }
        }
        editStart += edit.duration;
    }
}

std::vector<moviekit::TimeValue> videoSampleTimes(const moviekit::Movie& movie) {
    std::vector<moviekit::TimeValue> times;
    // Track indices run from 1 to trackCount. Only enabled video tracks count, so their times are
    // pooled together.
    for (int i = 1; i <= movie.trackCount(); ++i) {
        const moviekit::Track* track = movie.track(i);
        if (track->isEnabled() && track->mediaType() == moviekit::MediaType::Video)
            sampleStartTimes(*track, &times);
    }
    return times;
}

} // namespace

// --- movie files and copies ---

bool DXUQuickTimeMovie::isMovieFile(const QString& path) { return DXAdditions::isMovieFile(path); }

std::unique_ptr<moviekit::Movie> DXUQuickTimeMovie::createMovieFromPath(const QString& path, std::uint8_t permission,
                                                                        FSSpec* outFSSpec, short* outResRefNum,
                                                                        ResultCode* outOSError) {
    FSSpec spec;
    // When the path can't be turned into an FSSpec, that error is returned without writing
    // outFSSpec or outResRefNum.
    const ResultCode error = FilePathToFSSpec(path, &spec);
    if (error != Result::NoError) {
        if (outOSError)
            *outOSError = error;
        return nullptr;
    }
    if (outFSSpec)
        *outFSSpec = spec;
    return createMovieFromFSSpec(spec, permission, outResRefNum, outOSError);
}

std::unique_ptr<moviekit::Movie> DXUQuickTimeMovie::createMovieFromFSSpec(const FSSpec& spec, std::uint8_t permission,
                                                                          short* outResRefNum, ResultCode* outOSError) {
    ResultCode error = Result::NoError;
    // Only bit 0x2 of permission selects read-write: 1 opens read-only, while 2 or 3 open
    // read-write.
    const auto mode =
        (permission & 0x2) ? moviekit::Movie::Permission::ReadWrite : moviekit::Movie::Permission::ReadOnly;
    auto movie = spec.isNull() ? nullptr : moviekit::Movie::openFile(spec.path, mode, &error);
    // A failed open that reported no error gets one of its own: FileNotFound for a null spec,
    // otherwise NoMovieFound. outOSError is written on every path through this function.
    if (!movie && error == Result::NoError)
        error = spec.isNull() ? Result::FileNotFound : Result::NoMovieFound;
    if (outOSError)
        *outOSError = error;
    // The toolbox keeps no file reference open between calls, so there is no number to hand out.
    if (movie && outResRefNum)
        *outResRefNum = 0;
    return movie;
}

std::unique_ptr<moviekit::Movie> DXUQuickTimeMovie::createCloneOfMovie(const moviekit::Movie* movie) {
    if (!movie)
        return nullptr;
    auto copy = movie->clone();
    // The clone is made active before it is handed back.
    if (copy)
        copy->setActive(true);
    return copy;
}

std::unique_ptr<moviekit::Movie> DXUQuickTimeMovie::movieWithPath(const QString& path, const QString& apertureMode) {
    return DXAdditions::movieWithFile(path, apertureMode, nullptr);
}

// --- tracks ---

long DXUQuickTimeMovie::getTrackCount(const moviekit::Movie* movie) { return UQuickTimeMovie::GetTrackCount(movie); }

moviekit::Track* DXUQuickTimeMovie::getFirstTrackOfMovie(const moviekit::Movie* movie, FourCC mediaType) {
    return UQuickTimeMovie::GetTrackForMediaTypeAtIndex(movie, mediaType, 1);
}

ResultCode DXUQuickTimeMovie::createNewAudioTrackInMovie(moviekit::Movie* movie, long timeScale,
                                                         moviekit::Track** track, moviekit::Media** media) {
    return UQuickTimeMovie::CreateNewAudioTrack(movie, moviekit::TimeScale(timeScale), track, media);
}

ResultCode DXUQuickTimeMovie::createNewTrackInMovie(moviekit::Movie* movie, FourCC mediaType, long width, long height,
                                                    short layer, long timeScale, moviekit::Track** track,
                                                    moviekit::Media** media) {
    return UQuickTimeMovie::CreateNewTrack(movie, mediaType, width, height, layer, moviekit::TimeScale(timeScale),
                                           track, media);
}

bool DXUQuickTimeMovie::disposeTracksOfMovie(moviekit::Movie* movie, FourCC mediaType) {
    bool removed = false;
    // Tracks are walked from the highest index down, so disposing one never shifts the indices
    // still to be visited. With a null movie the loop doesn't run and false is returned.
    for (int i = movie ? movie->trackCount() : 0; i >= 1; --i) {
        moviekit::Track* track = movie->track(i);
        // Returns true if at least one matching track was disposed.
        if (track->mediaType() == mediaType && movie->disposeTrack(track) == Result::NoError)
            removed = true;
    }
    return removed;
}

bool DXUQuickTimeMovie::disposeDisabledTracksOfMovie(moviekit::Movie* movie) {
    bool removed = false;
    for (int i = movie ? movie->trackCount() : 0; i >= 1; --i) {
        moviekit::Track* track = movie->track(i);
        if (!track->isEnabled() && movie->disposeTrack(track) == Result::NoError)
            removed = true;
    }
    return removed;
}

bool DXUQuickTimeMovie::isTrackThreadSafe(const moviekit::Track* track) {
    // Both checks must pass: the media handler component for the track's media type, and the
    // decompressor component for the format of the first sample description. The description
    // call's result is not checked.
    if (!track || !track->media())
        return false;
    moviekit::SampleDescription description;
    track->media()->description(1, &description);
    return DXComponentIsThreadSafe(moviekit::fourCC("mhlr"), track->mediaType())
           && DXComponentIsThreadSafe(moviekit::fourCC("imdc"), description.format());
}

bool DXUQuickTimeMovie::isMovieThreadSafe(const moviekit::Movie* movie) {
    if (!movie)
        return false;
    bool safe = true;
    for (int i = 1; i <= movie->trackCount(); ++i)
        safe = isTrackThreadSafe(movie->track(i)) && safe;
    return safe;
}

// --- time codes ---

long DXUQuickTimeMovie::timeCodeToFrame(TimeCodeTime t, long rate) {
    // For example, 01:02:03:04 at rate 25 gives 25 × 3723 + 4 = 93079.
    return rate * (long(t.hours) * 3600 + long(t.minutes) * 60 + long(t.seconds)) + long(t.frames);
}

TimeCodeTime DXUQuickTimeMovie::frameToTimeCode(long frame, long rate) {
    // A rate of 0 gives an all-zero time code instead of dividing by zero.
    if (rate == 0)
        return {};
    // For 93079 at rate 25: s = 3723 and frames = 4, so the result is 1 h, 2 min, 3 s. Hours above
    // 255 wrap in the 8-bit field.
    const long s = frame / rate;
    const long frames = frame - s * rate;
    return {std::uint8_t(s / 3600), std::uint8_t((s / 60) % 60), std::uint8_t(s % 60), std::uint8_t(frames)};
}

std::optional<QString> DXUQuickTimeMovie::timeCodeStringForFrame(long frame, long rate, bool addFrame, bool addHour) {
    if (rate == 0)
        return std::nullopt;
    // The magnitude is formatted and the sign added in front at the end. At rate 25 with both
    // flags, -93079 gives "-01:02:03:04", and with neither flag "02:03".
    const TimeCodeTime t = frameToTimeCode(frame < 0 ? -frame : frame, rate);
    QString text = twoDigits(t.minutes) + QLatin1Char(':') + twoDigits(t.seconds);
    if (addFrame)
        text += QLatin1Char(':') + twoDigits(t.frames);
    if (addHour)
        text = twoDigits(t.hours) + QLatin1Char(':') + text;
    if (frame < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString DXUQuickTimeMovie::timeCodeStringForTimeCode(TimeCodeTime timeCode, long rate, bool addFrame, bool addHour) {
    // A rate of 0 gives an empty QString.
    return timeCodeStringForFrame(timeCodeToFrame(timeCode, rate), rate, addFrame, addHour).value_or(QString());
}

int DXUQuickTimeMovie::timeCodeStringToTCT(const QString& text, long rate, TimeCodeTime* resultTimeCode,
                                           long* resultFrameNumber) {
    if (text.isNull())
        return -1;
    // 32-bit fields that wrap like the stored integers do; a wrapped (negative) field clamps to 0.
    std::uint32_t n = 0, a = 0, b = 0, c = 0;
    bool negative = false;
    // Each ':' shifts the groups read so far one place left, so the last group is frames, then
    // seconds, minutes and hours. "1:02:03:04" gives c=1, b=2, a=3, n=4. "3:04" leaves hours and
    // minutes at 0. With more than four groups the leading ones are lost, a '-' anywhere makes the
    // result negative, and any other character returns -1.
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            n = n * 10u + std::uint32_t(ch.unicode() - '0');
        } else if (ch == QLatin1Char(':')) {
            c = b;
            b = a;
            a = n;
            n = 0;
        } else if (ch == QLatin1Char('-')) {
            negative = true;
        } else {
            return -1;
        }
    }
    // Fields are clamped to their ranges. At rate 25, "0:0:90:30" becomes 0:00:59:24. With rate 0
    // the frame field's upper bound becomes 0.
    auto clampField = [](std::uint32_t raw, long high) {
        const long value = long(std::int32_t(raw));
        return std::clamp<long>(value, 0, std::max<long>(0, high));
    };
    const TimeCodeTime t{std::uint8_t(clampField(c, 255)), std::uint8_t(clampField(b, 59)),
                         std::uint8_t(clampField(a, 59)), std::uint8_t(clampField(n, std::min<long>(rate - 1, 255)))};
    if (resultTimeCode)
        *resultTimeCode = t;
    if (resultFrameNumber) {
        const long frame = timeCodeToFrame(t, rate);
        *resultFrameNumber = negative ? -frame : frame;
    }
    return 0;
}

ResultCode DXUQuickTimeMovie::addTimeCode(TimeCodeTime start, moviekit::Movie* movie, long rate) {
    // Rates outside 1 to 255 are refused before any track is added.
    if (!movie || rate <= 0 || rate > 255)
        return Result::ParameterError;
    // The definition sets drop-frame counting only at the NTSC rates; whole rates count plainly.
    const auto definition = moviekit::TimeCodeDefinition::forRate(moviekit::TimeScale(rate * 100), 100);
    moviekit::TimeCodeRecord record;
    record.hours = start.hours;
    record.minutes = start.minutes;
    record.seconds = start.seconds;
    record.frames = start.frames;
    ResultCode error = Result::NoError;
    // The time-code track spans the movie's duration, but at least 1, so an empty movie still gets
    // one.
    moviekit::TimeCodeTrack::add(*movie, definition, record, std::max<moviekit::TimeValue>(1, movie->duration()),
                                 &error);
    return error;
}

TimeCodeTime DXUQuickTimeMovie::getStartTimeCodeOfMovie(const moviekit::Movie* movie) {
    // Without a time-code track the start is all zeros.
    if (!movie || !moviekit::TimeCodeTrack::find(*movie))
        return {};
    const moviekit::TimeCodeRecord r = moviekit::TimeCodeTrack::startTimeCode(*movie);
    return {r.hours, r.minutes, r.seconds, r.frames};
}

moviekit::Media* DXUQuickTimeMovie::getTimeCodeMediaHandlerOfMovie(const moviekit::Movie* movie) {
    moviekit::Track* track = movie ? moviekit::TimeCodeTrack::find(*movie) : nullptr;
    return track ? track->media() : nullptr;
}

bool DXUQuickTimeMovie::hasMovieTimeCodeTrack(const moviekit::Movie* movie) {
    return movie && moviekit::TimeCodeTrack::find(*movie);
}

bool DXUQuickTimeMovie::removeTimeCodeTrackOfMovie(moviekit::Movie* movie) {
    moviekit::Track* track = movie ? moviekit::TimeCodeTrack::find(*movie) : nullptr;
    return track && movie->disposeTrack(track) == Result::NoError;
}

// --- user data ---

bool DXUQuickTimeMovie::existsUserDataForKey(FourCC key, const moviekit::Movie* movie) {
    return movie && movie->userData().contains(key);
}

bool DXUQuickTimeMovie::getUserDataBOOLForKey(FourCC key, const moviekit::Movie* movie) {
    // Anything above 0 is true, so stored negative values read as false.
    return getUserDataIntForKey(key, movie) > 0;
}

ResultCode DXUQuickTimeMovie::setUserDataBOOL(bool value, FourCC key, moviekit::Movie* movie) {
    return setUserDataInt(value ? 1 : 0, key, movie);
}

std::int32_t DXUQuickTimeMovie::getUserDataIntForKey(FourCC key, const moviekit::Movie* movie) {
    // Items shorter than 4 bytes, and missing items, read as 0.
    const auto data = item1(movie, key, 4);
    return data ? qFromBigEndian<std::int32_t>(data->constData()) : 0;
}

ResultCode DXUQuickTimeMovie::setUserDataInt(std::int32_t value, FourCC key, moviekit::Movie* movie) {
    return setScalar(movie, key, std::uint32_t(value));
}

float DXUQuickTimeMovie::getUserDataFloatForKey(FourCC key, const moviekit::Movie* movie) {
    const auto data = item1(movie, key, 4);
    if (!data)
        return 0.0f;
    // The stored bits are copied into the float unchanged, mirroring setUserDataFloat's memcpy.
    const std::uint32_t bits = qFromBigEndian<std::uint32_t>(data->constData());
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

ResultCode DXUQuickTimeMovie::setUserDataFloat(float value, FourCC key, moviekit::Movie* movie) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return setScalar(movie, key, bits);
}

std::optional<QByteArray> DXUQuickTimeMovie::getMovieUserDataForKey(FourCC key, const moviekit::Movie* movie) {
    // The length lives under key + 1, the next FourCC value. A missing length, or one of 0 or
    // less, means no data.
    const std::int32_t length = getUserDataIntForKey(key + 1, movie);
    if (length <= 0)
        return std::nullopt;
    // The stored length comes from the file: a block shorter than it claims is refused
    // instead of being read past its end.
    const auto data = item1(movie, key, length);
    if (!data)
        return std::nullopt;
    // Trailing bytes beyond the stored length are dropped.
    return data->left(length);
}

ResultCode DXUQuickTimeMovie::setMovieUserData(const QByteArray& data, FourCC key, moviekit::Movie* movie) {
    if (!movie) {
        std::fprintf(stderr, "Cant set Movies User Data: Error=%d\n", -1);
        return -1;
    }
    const QByteArray copy(data.constData(), data.size());
    // The length item is written first and its result is ignored. Only the data item's error is
    // returned.
    setUserDataInt(std::int32_t(copy.size()), key + 1, movie);
    const ResultCode error = setItem1(movie, key, copy);
    if (error != Result::NoError)
        std::fprintf(stderr, "Cant set Movies User Data: Error=%d\n", int(error));
    return error;
}

std::optional<QVariantMap> DXUQuickTimeMovie::getMovieUserDictionaryForKey(FourCC key, const moviekit::Movie* movie) {
    const auto data = getMovieUserDataForKey(key, movie);
    if (!data)
        return std::nullopt;
    const auto value = platform::KeyedArchive::unarchive(*data);
    // Data that does not unarchive to a QVariantMap gives nullopt, just like data that is missing.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

ResultCode DXUQuickTimeMovie::setMovieUserDictionary(const QVariantMap& dictionary, FourCC key,
                                                     moviekit::Movie* movie) {
    if (!movie)
        return -1;
    const QByteArray archive = platform::KeyedArchive::archivedData(QVariant(dictionary));
    // An archive that came out empty is refused with ParameterError.
    if (archive.isEmpty())
        return Result::ParameterError;
    return setMovieUserData(archive, key, movie);
}

int DXUQuickTimeMovie::getLoopModeOfMovie(const moviekit::Movie* movie) {
    // 0 means no LOOP item. 1 means an item shorter than 4 bytes, or holding any value except 1. 2
    // means it holds 1.
    if (!movie || !movie->userData().contains(kLoop))
        return 0;
    const auto data = item1(movie, kLoop);
    if (!data || data->size() < 4)
        return 1;
    return qFromBigEndian<std::int32_t>(data->constData()) == 1 ? 2 : 1;
}

// --- frame stepping and images ---

void DXUQuickTimeMovie::gotoNextFrame(moviekit::Movie* movie) {
    if (!movie)
        return;
    const moviekit::TimeValue now = movie->currentTime();
    // Picks the earliest sample start strictly after the current time. When there is none, the
    // time is left as it is.
    moviekit::TimeValue best = std::numeric_limits<moviekit::TimeValue>::max();
    for (const moviekit::TimeValue t : videoSampleTimes(*movie))
        if (t > now && t < best)
            best = t;
    if (best != std::numeric_limits<moviekit::TimeValue>::max())
        movie->setCurrentTime(best);
}

void DXUQuickTimeMovie::gotoPreviousFrame(moviekit::Movie* movie) {
    if (!movie)
        return;
    const moviekit::TimeValue now = movie->currentTime();
    // best starts at -1, so only sample starts at or after 0 and strictly before the current time
    // count. When none exists, the time is unchanged.
    moviekit::TimeValue best = -1;
    for (const moviekit::TimeValue t : videoSampleTimes(*movie))
        if (t < now && t > best)
            best = t;
    if (best >= 0)
        movie->setCurrentTime(best);
}

double DXUQuickTimeMovie::getMoviePosterTimeInSeconds(const moviekit::Movie* movie) {
    if (!movie || movie->timeScale() <= 0)
        return 0.0;
    return double(movie->posterTime() / movie->timeScale());
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::frameImageAtTime(double seconds, const moviekit::Track* track,
                                                             const moviekit::Movie* movie, bool withAlpha,
                                                             QSizeF size) {
    static const char* const kName = "+[DXUQuickTimeMovie frameImageAtTime:ofTrack:ofMovie:withAlpha:withSize:]";
    QSize requested(int(size.width()), int(size.height()));
    // A track with no movie given falls back to the track's own movie.
    if (track && !movie)
        movie = track->movie();
    // The copy takes the enabled flags and the matrix changes below; the caller's movie stays
    // as it is, and a movie copied on the main thread may be drawn on a thumbnail thread.
    const std::unique_ptr<moviekit::Movie> copy = createCloneOfMovie(movie);
    if (!copy)
        return nullptr;
    if (track) {
        // In the clone, only the track whose id matches the requested one stays enabled.
        for (int i = copy->trackCount(); i >= 1; --i) {
            moviekit::Track* t = copy->track(i);
            t->setEnabled(t->id() == track->id());
        }
    }
    // With the identity matrix, box() gives the untransformed size of what the movie shows.
    copy->setMatrix(moviekit::Matrix());
    const QRectF box = copy->box();
    QSize renderSize(int(box.width()), int(box.height()));
    bool scale = false;
    if (track) {
        moviekit::SampleDescription sd;
        moviekit::ResultCode read =
            track->media() ? track->media()->description(1, &sd) : moviekit::Result::InvalidMedia;
        const auto description =
            read == moviekit::Result::NoError ? moviekit::ImageDescription::fromSampleDescription(sd) : std::nullopt;
        if (!description) {
            if (read == moviekit::Result::NoError)
                read = moviekit::Result::InvalidMedia;
            DXLog("%s - GetMediaSampleDescription for track media of inTrack returned an error : %d", kName, int(read));
        } else {
            const QSize pictureSize(description->width, description->height);
            // Example: box 640×360 with a 720×480 picture and no requested size. The frame is
            // drawn at 720×480 and scaled to 640×360.
            if (pictureSize != renderSize) {
                // Drawn at the picture's own size, then scaled back to the size the movie
                // shows the track at unless the caller asked for a size.
                if (requested.width() == 0 || requested.height() == 0)
                    requested = renderSize;
                renderSize = pictureSize;
                scale = true;
            }
        }
    }
    // A requested size is honoured only when both sides are positive and it differs from the
    // render size.
    if (requested.width() > 0 && requested.height() > 0 && requested != renderSize)
        scale = true;

    auto rep = DXBitmapImageRep::imageRepForVImageOperations(QSizeF(renderSize), DXDeviceRGBColorSpace);
    if (!rep)
        return nullptr;
    // Seconds become movie units by truncation: 1.5 s at time scale 600 gives 900.
    const moviekit::TimeValue time = moviekit::TimeValue(seconds * double(copy->timeScale()));
    moviekit::FrameRenderer renderer;
    moviekit::ResultCode error = moviekit::Result::NoError;
    const imaging::Bitmap picture = renderer.renderMovie(*copy, time, renderSize, imaging::PixelLayout::ARGB, &error);
    // A null picture with InvalidMovie still goes on and produces an image. Any other failure
    // gives nullptr.
    if (picture.isNull() && error != moviekit::Result::InvalidMovie) {
        DXLog("%s - drawing the frame returned an error : %d", kName, int(error));
        return nullptr;
    }
    // Nothing enabled to draw leaves the zeroed (transparent) pixels, as an empty movie shows.
    std::uint8_t* pixels = rep->bitmapData();
    // Rows are copied one by one because the rep's bytesPerRow may be larger than width × 4.
    for (int y = 0; !picture.isNull() && y < renderSize.height(); ++y)
        std::memcpy(pixels + std::ptrdiff_t(y) * rep->bytesPerRow(), picture.scanLine(y),
                    std::size_t(renderSize.width()) * 4);
    if (!withAlpha) {
        // Areas no track covers (or covers partly) show over opaque white.
        for (int y = 0; y < renderSize.height(); ++y) {
            std::uint8_t* p = pixels + std::ptrdiff_t(y) * rep->bytesPerRow();
            for (int x = 0; x < renderSize.width(); ++x, p += 4) {
                // Alpha is the first byte of each ARGB pixel. Each colour is blended over white
                // with rounding: a = 0 gives 255, while a = 128 on colour 0 gives (32385 + 127) /
                // 255 = 127.
                const int a = p[0];
                for (int c = 1; c < 4; ++c)
                    p[c] = std::uint8_t((p[c] * a + 255 * (255 - a) + 127) / 255);
                p[0] = 255;
            }
        }
    }
    // The scaled path returns straight away and skips the permute below.
    if (scale)
        return rep->scaledImageWithSize(QSizeF(requested), true);
    rep->permuteInPlaceRGBAtoARGB(false);
    return DXImage::imageWithRep(rep);
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::frameImageAtTime(double seconds, const moviekit::Track* track,
                                                             const moviekit::Movie* movie) {
    // Alpha is kept, and a 0×0 size means no size was requested.
    return frameImageAtTime(seconds, track, movie, true, QSizeF(0, 0));
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::frameImageAtTime(double seconds, const moviekit::Movie* movie) {
    return frameImageAtTime(seconds, nullptr, movie);
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::frameImageAtTimeOfMovieAtPath(double seconds, const QString& path) {
    // Permission 1 leaves bit 0x2 clear, so the file opens read-only.
    const auto movie = createMovieFromPath(path, 1, nullptr, nullptr, nullptr);
    return movie ? frameImageAtTime(seconds, movie.get()) : nullptr;
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::posterImageOfMovieAtPath(const QString& path) {
    const auto movie = createMovieFromPath(path, 1, nullptr, nullptr, nullptr);
    if (!movie || movie->timeScale() <= 0)
        return nullptr;
    const double poster = getMoviePosterTimeInSeconds(movie.get());
    const double duration = double(movie->duration() / movie->timeScale());
    double seconds = poster;
    // A poster time that is 0 or less, or past the end, is replaced: a 4 s movie uses 2 s, while a
    // 60 s movie uses 3 s.
    if (poster <= 0 || poster > duration)
        seconds = duration < 7 ? duration * 0.5 : 3.0;
    return frameImageAtTime(seconds, movie.get());
}

std::shared_ptr<DXImage> DXUQuickTimeMovie::imageFromPicHandle(const QByteArray& picture) {
    // QImage::fromData works out the format from the bytes themselves.
    return DXImage::imageWithQImage(QImage::fromData(picture));
}

void DXUQuickTimeMovie::addPixelAspectRatio(double ratio, moviekit::ImageDescription* description) {
    // Ratios of exactly 1, not positive (NaN included), or too large for a 32-bit numerator over
    // 1000 are left unrecorded.
    if (!description || ratio == 1.0 || !(ratio > 0.0) || ratio * 1000.0 > double(UINT32_MAX))
        return;
    // Kept as thousandths: 1.5 becomes 1500/1000, 0.9 becomes 900/1000, and 1.0005 truncates to
    // 1000/1000.
    description->setPixelAspectRatio(std::uint32_t(ratio * 1000.0), 1000);
}

double DXUQuickTimeMovie::getPixelAspectRatioOfImageDescription(const moviekit::ImageDescription* description) {
    // A null description reads as square pixels.
    return description ? description->pixelAspectRatio() : 1.0;
}
