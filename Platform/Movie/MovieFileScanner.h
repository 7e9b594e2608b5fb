#pragma once

#include "ResultCode.h"

#include <cstdint>
#include <vector>

namespace moviekit {

class FileStorage;
class Storage;

// Walks the top-level atoms of a movie file: where its movie atoms are, and how its end looks
// (a media-data atom still open, the remains of a write that did not finish).
class MovieFileScanner {
public:
    struct Place {
        int64_t offset = 0;
        int64_t size = 0;
        int headerSize = 8;
    };
    struct Layout {
        std::vector<Place> movieAtoms;  // complete 'moov' atoms, in file order
        int64_t completeEnd = 0;        // end of the last complete atom
        bool truncatedTail = false;     // bytes after completeEnd are an atom cut short
        bool malformed = false;         // a header that is no atom stopped the walk
        int64_t openMediaDataWide = -1; // a 'wide' atom directly before a media-data atom running to the end
        int64_t lastAtomRunsToEnd = -1; // offset of a last atom whose size field is 0
    };

    static Layout scan(const Storage& storage);
    // Gives a last atom whose size reads "to the end of the file" its real 32-bit size, so
    // that atoms appended after it can be found.
    static ResultCode fixSizeOfLastAtom(FileStorage& file, int64_t offset);
};

} // namespace moviekit
