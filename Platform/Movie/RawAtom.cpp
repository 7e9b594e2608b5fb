/*
 * Converts between the child atoms of a reader and a list of RawAtom values, and writes such a
 * list back in order.
 */
#include "RawAtom.h"

#include "AtomReader.h"
#include "AtomWriter.h"

namespace moviekit {

bool RawAtom::readList(AtomReader& reader, std::vector<RawAtom>* out) {
    FourCC type = 0;
    AtomReader payload;
    while (reader.nextAtom(&type, &payload)) {
        // Each payload is copied into its own QByteArray, so the list outlives the reader's
        // buffer.
        out->push_back({type, QByteArray(payload.data(), qsizetype(payload.size()))});
    }
    return reader.ok();
}

void RawAtom::writeList(AtomWriter& writer, const std::vector<RawAtom>& atoms) {
    for (const RawAtom& a : atoms) {
        writer.atom(a.type, a.payload);
    }
}

} // namespace moviekit
