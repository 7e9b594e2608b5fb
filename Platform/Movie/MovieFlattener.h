#pragma once

#include "ResultCode.h"

#include <QString>

#include <memory>

namespace moviekit {

class FileStorage;
class Movie;
class Track;

// Writes a self-contained copy of a movie: the file-type atom, one media-data atom holding
// every sample some edit plays (each once, whatever storage it came from), then the movie
// atom with the same track IDs, its edits pointing at the samples' new media times.
class MovieFlattener {
public:
    static ResultCode flatten(const Movie& movie, const QString& path);

private:
    static ResultCode flattenTrack(const Track& source, Track* copy, const std::shared_ptr<FileStorage>& file);
};

} // namespace moviekit
