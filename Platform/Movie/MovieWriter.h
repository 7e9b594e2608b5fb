#pragma once

#include "ResultCode.h"

#include <QByteArray>
#include <QString>

namespace moviekit {

class AtomWriter;
class Media;
class Movie;
class Track;

// Writes a movie as its movie atom. Sample places are written as they are (absolute offsets
// in the file); data references that are the file itself (`selfIdentity`) are written as
// self references.
class MovieWriter {
public:
    // The file-type atom that opens every file this toolbox creates.
    static QByteArray fileTypeAtom();
    // The whole 'moov' atom. CouldNotResolveDataRef when a medium's samples live in storage
    // that is neither the file nor a reference the file already had.
    static ResultCode writeMovieAtom(const Movie& movie, const QString& selfIdentity, QByteArray* atom);

private:
    static ResultCode writeTrack(AtomWriter& w, const Movie& movie, const Track& track, const QString& self);
    static ResultCode writeMedia(AtomWriter& w, const Media& media, const QString& self);
    static ResultCode writeSampleTable(AtomWriter& w, const Media& media);
};

} // namespace moviekit
