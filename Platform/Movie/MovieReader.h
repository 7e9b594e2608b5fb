#pragma once

#include "MovieFileScanner.h"
#include "ResultCode.h"

#include <QByteArray>

#include <memory>

namespace moviekit {

class AtomReader;
class Media;
class Movie;
class Storage;
class Track;

// Reads a movie atom into a Movie. Everything read from the file is checked against the
// bytes actually there before anything is allocated for it: counts against the atom's size,
// sample places against the storage's size, totals against overflow. A damaged or hostile
// file gives a result code, never a crash.
class MovieReader {
public:
    // Movie atoms larger than this are refused (a project of a million frames needs ~40 MiB).
    static constexpr int64_t kMaxMovieAtomSize = int64_t(64) << 20;
    // More edits than this in one track are refused.
    static constexpr int64_t kMaxEdits = 4'000'000;

    // Reads the newest movie atom of the layout that reads without error (the newest one may
    // be the remains of a save that did not finish); answers its offset.
    static ResultCode readNewest(const std::shared_ptr<Storage>& storage, const MovieFileScanner::Layout& layout,
                                 Movie* movie, int64_t* chosenOffset);
    // Reads one movie atom's payload; sample data of self references lives in `self`.
    static ResultCode readMovieAtom(AtomReader& payload, const std::shared_ptr<Storage>& self, Movie* movie);

private:
    static ResultCode readTrack(AtomReader& payload, const std::shared_ptr<Storage>& self, Movie* movie);
    static ResultCode readMedia(AtomReader& payload, const std::shared_ptr<Storage>& self, Track* track);
    static ResultCode readMediaInfo(AtomReader& payload, const std::shared_ptr<Storage>& self, Media* media);
    static ResultCode readDataReferences(AtomReader& payload, const std::shared_ptr<Storage>& self, Media* media);
    static ResultCode readSampleTable(AtomReader& payload, Media* media);
    static ResultCode readEdits(AtomReader& payload, Track* track);
};

} // namespace moviekit
