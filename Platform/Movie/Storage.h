#pragma once

#include "ResultCode.h"

#include <QString>

#include <cstdint>

namespace moviekit {

// Where sample bytes live: a movie file or a block of memory. Media refer to samples as
// (storage, offset, size); several movies (a movie and its clones) may share one storage.
//
// Reads are safe from any thread. Appends belong to the thread that owns the movie that
// writes; readers on other threads only ever read ranges appended before they were handed
// their movie.
class Storage {
public:
    virtual ~Storage() = default;

    virtual int64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`; EndOfFile when the range passes the end.
    virtual ResultCode read(int64_t offset, int64_t length, char* out) const = 0;
    virtual bool isWritable() const = 0;
    // Appends sample bytes and answers where they start. Files frame them in a media-data
    // atom; the bytes are on their way to the disk when this returns.
    virtual ResultCode appendMediaData(const char* data, int64_t length, int64_t* offset) = 0;
    // Equal identities mean the same bytes (the same file, or the same memory block), so
    // sample references may be shared instead of copied.
    virtual QString identity() const = 0;
    // The file's path; empty for memory.
    virtual QString path() const { return {}; }
};

} // namespace moviekit
