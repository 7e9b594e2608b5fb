#pragma once

// The application's one entry into the movie toolbox for everything that is not a whole
// track edit: opening and copying movie files, finding and removing tracks, time codes and
// the time-code track, typed movie user data, frame stepping, frame images and the pixel
// aspect ratio of an image description. No instances and no state; what it creates belongs
// to the caller, what it is given stays the caller's.

#include "FSSpec.h"
#include "TimeCodeTime.h"

#include "DXImage.h"

#include "FourCC.h"
#include "ResultCode.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace moviekit {
struct ImageDescription;
class Media;
class Movie;
class Track;
} // namespace moviekit

class DXUQuickTimeMovie {
public:
    DXUQuickTimeMovie() = delete;

    // Movie files and copies.
    static bool isMovieFile(const QString& path);
    // permission: 1 read, 2 write, 3 read and write.
    static std::unique_ptr<moviekit::Movie> createMovieFromPath(const QString& path, std::uint8_t permission,
                                                                FSSpec* outFSSpec, short* outResRefNum,
                                                                moviekit::ResultCode* outOSError);
    static std::unique_ptr<moviekit::Movie> createMovieFromFSSpec(const FSSpec& spec, std::uint8_t permission,
                                                                  short* outResRefNum,
                                                                  moviekit::ResultCode* outOSError);
    static std::unique_ptr<moviekit::Movie> createCloneOfMovie(const moviekit::Movie* movie);
    static std::unique_ptr<moviekit::Movie> movieWithPath(const QString& path, const QString& apertureMode);

    // Tracks.
    static long getTrackCount(const moviekit::Movie* movie);
    static moviekit::Track* getFirstTrackOfMovie(const moviekit::Movie* movie, moviekit::FourCC mediaType);
    static moviekit::ResultCode createNewAudioTrackInMovie(moviekit::Movie* movie, long timeScale,
                                                           moviekit::Track** track, moviekit::Media** media);
    static moviekit::ResultCode createNewTrackInMovie(moviekit::Movie* movie, moviekit::FourCC mediaType, long width,
                                                      long height, short layer, long timeScale, moviekit::Track** track,
                                                      moviekit::Media** media);
    static bool disposeTracksOfMovie(moviekit::Movie* movie, moviekit::FourCC mediaType);
    static bool disposeDisabledTracksOfMovie(moviekit::Movie* movie);
    static bool isTrackThreadSafe(const moviekit::Track* track);
    static bool isMovieThreadSafe(const moviekit::Movie* movie);

    // Time codes (frame numbers from 0 at 00:00:00:00, whole frame rates).
    static long timeCodeToFrame(TimeCodeTime timeCode, long frameRate);
    static TimeCodeTime frameToTimeCode(long frame, long frameRate);
    // "MM:SS", with frames "MM:SS:FF", with hours "HH:" in front; "-" for negative frames;
    // nothing at rate 0.
    static std::optional<QString> timeCodeStringForFrame(long frame, long frameRate, bool addFrame, bool addHour);
    static QString timeCodeStringForTimeCode(TimeCodeTime timeCode, long frameRate, bool addFrame, bool addHour);
    // Parses "[[[H:]M:]S:]F" (a "-" anywhere negates the frame number); 0, or -1 for a text with
    // other characters (nothing is written then).
    static int timeCodeStringToTCT(const QString& text, long frameRate, TimeCodeTime* resultTimeCode,
                                   long* resultFrameNumber);
    static moviekit::ResultCode addTimeCode(TimeCodeTime start, moviekit::Movie* movie, long frameRate);
    static TimeCodeTime getStartTimeCodeOfMovie(const moviekit::Movie* movie);
    // The media of the first time-code track (its handler in the toolbox's terms), or none.
    static moviekit::Media* getTimeCodeMediaHandlerOfMovie(const moviekit::Movie* movie);
    static bool hasMovieTimeCodeTrack(const moviekit::Movie* movie);
    static bool removeTimeCodeTrackOfMovie(moviekit::Movie* movie);

    // User data: item 1 of the key's type.
    static bool existsUserDataForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static bool getUserDataBOOLForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static moviekit::ResultCode setUserDataBOOL(bool value, moviekit::FourCC key, moviekit::Movie* movie);
    static std::int32_t getUserDataIntForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static moviekit::ResultCode setUserDataInt(std::int32_t value, moviekit::FourCC key, moviekit::Movie* movie);
    static float getUserDataFloatForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static moviekit::ResultCode setUserDataFloat(float value, moviekit::FourCC key, moviekit::Movie* movie);
    // The bytes of item 1 of `key`, as long as the integer item under key + 1 says.
    static std::optional<QByteArray> getMovieUserDataForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static moviekit::ResultCode setMovieUserData(const QByteArray& data, moviekit::FourCC key, moviekit::Movie* movie);
    // A keyed archive of the dictionary, stored as a data block.
    static std::optional<QVariantMap> getMovieUserDictionaryForKey(moviekit::FourCC key, const moviekit::Movie* movie);
    static moviekit::ResultCode setMovieUserDictionary(const QVariantMap& dictionary, moviekit::FourCC key,
                                                       moviekit::Movie* movie);
    // 0 no 'LOOP' item, 1 looping, 2 back and forth.
    static int getLoopModeOfMovie(const moviekit::Movie* movie);

    // Frame stepping and images.
    static void gotoNextFrame(moviekit::Movie* movie);
    static void gotoPreviousFrame(moviekit::Movie* movie);
    // The picture at `seconds` of every enabled track of a copy of the movie or, with a track,
    // of that track alone (the movie is then the track's when none is given), as straight
    // R,G,B,A pixels. A size of 0 × 0 means the size the movie shows at (for a track: its
    // picture's own size, scaled back to the size the movie shows it at). With alpha, areas no
    // track covers stay transparent; without, they are opaque white. None when there is no
    // movie, nothing to show, or a picture cannot be decoded.
    static std::shared_ptr<DXImage> frameImageAtTime(double seconds, const moviekit::Track* track,
                                                     const moviekit::Movie* movie, bool withAlpha, QSizeF size);
    // With alpha at the natural size.
    static std::shared_ptr<DXImage> frameImageAtTime(double seconds, const moviekit::Track* track,
                                                     const moviekit::Movie* movie);
    static std::shared_ptr<DXImage> frameImageAtTime(double seconds, const moviekit::Movie* movie);
    // Opens the file read-only for the one picture.
    static std::shared_ptr<DXImage> frameImageAtTimeOfMovieAtPath(double seconds, const QString& path);
    static double getMoviePosterTimeInSeconds(const moviekit::Movie* movie);
    // The picture at the poster time in whole seconds; without one (or past the end) at half
    // the duration of a movie shorter than 7 s, else at 3 s.
    static std::shared_ptr<DXImage> posterImageOfMovieAtPath(const QString& path);
    static std::shared_ptr<DXImage> imageFromPicHandle(const QByteArray& picture);
    static void addPixelAspectRatio(double ratio, moviekit::ImageDescription* description);
    static double getPixelAspectRatioOfImageDescription(const moviekit::ImageDescription* description);
};
