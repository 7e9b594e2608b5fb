/*
 * Walks the top-level atoms of a stored movie file from offset 0, reading only each header of up
 * to 16 bytes and never an atom's body. It records every complete 'moov' atom and how the walk
 * ended: truncated, malformed, or at an atom whose size runs to the end. fixSizeOfLastAtom writes
 * only the four-byte size field at a given offset.
 */
#include "MovieFileScanner.h"

#include "AtomReader.h"
#include "AtomWriter.h"
#include "FileStorage.h"

namespace moviekit {

MovieFileScanner::Layout MovieFileScanner::scan(const Storage& storage) {
    Layout layout;
    const int64_t end = storage.size();
    int64_t pos = 0;
    // This is the offset of an 8-byte 'wide' atom immediately before the current atom, and any
    // other atom resets it to -1. openMediaDataWide is therefore set only when the two are
    // adjacent.
    int64_t previousWide = -1;
    while (pos < end) {
        if (end - pos < 8) {
            layout.truncatedTail = true;
            break;
        }
        char header[16] = {};
        // Near the end fewer than 16 bytes are read, which is still enough for an 8-byte header.
        const int64_t headerBytes = std::min<int64_t>(16, end - pos);
        if (storage.read(pos, headerBytes, header) != Result::NoError) {
            layout.malformed = true;
            break;
        }
        AtomReader r(header, headerBytes);
        uint64_t size = r.u32();
        const FourCC type = r.fourcc();
        int headerSize = 8;
        bool runsToEnd = false;
        // A size field of 1 means a 64-bit size follows the type and the header is 16 bytes. A
        // size field of 0 means the atom runs to the end of the file.
        if (size == 1) {
            if (headerBytes < 16) {
                layout.truncatedTail = true;
                break;
            }
            size = r.u64();
            headerSize = 16;
        } else if (size == 0) {
            size = uint64_t(end - pos);
            runsToEnd = true;
        }
        // A size smaller than its own header, such as 4, could never move pos forward, so the walk
        // stops.
        if (size < uint64_t(headerSize)) {
            layout.malformed = true;
            break;
        }
        // An atom reaching past the end stops the walk, and completeEnd stays at the end of the
        // atom before it.
        if (size > uint64_t(end - pos)) {
            layout.truncatedTail = true;
            break;
        }
        if (type == fourCC("moov")) {
            layout.movieAtoms.push_back({pos, int64_t(size), headerSize});
        }
        if (runsToEnd) {
            layout.lastAtomRunsToEnd = pos;
            if (type == fourCC("mdat") && previousWide >= 0 && previousWide + 8 == pos) {
                layout.openMediaDataWide = previousWide;
            }
        }
        previousWide = (type == fourCC("wide") && size == 8) ? pos : -1;
        pos += int64_t(size);
        layout.completeEnd = pos;
    }
    return layout;
}

ResultCode MovieFileScanner::fixSizeOfLastAtom(FileStorage& file, int64_t offset) {
    const int64_t size = file.size() - offset;
    // The size runs from offset to the current end of the file and must hold a header and fit in
    // 32 bits. The type that follows the size field is left unchanged.
    if (size < 8 || size > int64_t(0xffffffffu)) {
        return Result::BadMovieAtom;
    }
    AtomWriter w;
    w.u32(uint32_t(size));
    return file.writeAt(offset, w.data());
}

} // namespace moviekit
