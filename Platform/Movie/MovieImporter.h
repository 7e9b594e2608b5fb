#pragma once

#include "ResultCode.h"

#include <QString>

#include <memory>

namespace moviekit {

class Movie;

// Opens any file FFmpeg reads — movies, sound files, still pictures — as a movie bound to no
// file, whose tracks a project movie copies with Track::insertSegment. The source is read
// packet by packet and every transcoded sample goes straight to an unnamed spool file in the
// cache folder (SpoolStorage), so memory stays bounded by one picture whatever the length
// of the source; the spool disappears with the last movie that uses it.
//
// Imported media are transcoded so that a project holds nothing it would need a foreign
// decoder for later:
// - every video stream becomes a 'vide' track of 'raw ' 32-bit ARGB samples (straight
//   alpha), one per decoded picture, timed as the stream times them, with the stream's
//   sample aspect ratio in a 'pasp' extension;
// - a still picture becomes a video track of one such sample lasting one second, turned
//   upright by its EXIF orientation;
// - every sound stream becomes a 'soun' track of 16-bit little-endian PCM ('sowt') at the
//   stream's rate (48 kHz when above 65535 Hz), mono or stereo (more channels are mixed
//   down to stereo).
// The movie's time scale is 600; media scales follow the streams.
class MovieImporter {
public:
    // The movie of the file; null with *error set (FileNotFound, InvalidMovie when nothing in
    // it can be read, NoMovieFound when it holds no video or sound) and *message explaining.
    static std::unique_ptr<Movie> importFile(const QString& path, ResultCode* error, QString* message = nullptr);
};

} // namespace moviekit
