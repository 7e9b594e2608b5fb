#pragma once

#include "FourCC.h"

#include <QByteArray>

#include <vector>

namespace moviekit {

class AtomReader;
class AtomWriter;

// An atom kept as bytes: an extension of a sample description, or an atom this toolbox does
// not interpret, carried through unchanged so that saving does not lose it.
struct RawAtom {
    FourCC type = 0;
    QByteArray payload;

    bool operator==(const RawAtom&) const = default;

    // Every child atom of the reader, in order; false on a malformed list.
    static bool readList(AtomReader& reader, std::vector<RawAtom>* out);
    static void writeList(AtomWriter& writer, const std::vector<RawAtom>& atoms);
};

} // namespace moviekit
