#pragma once

#include "FourCC.h"
#include "Storage.h"

#include <QByteArray>

#include <memory>

namespace moviekit {

// Where a media's samples live, as its data-reference list names them. A reference this
// toolbox resolved has a storage; one it could not (another file named by alias or address in
// a file that was opened) keeps its stored entry so that saving writes it back unchanged, and
// its samples cannot be read. Only the movie's own file is ever resolved from a file: a file
// may not make the toolbox read other files.
struct DataReference {
    std::shared_ptr<Storage> storage;
    FourCC type = fourCC("alis");
    uint32_t flags = 1; // 1: the data is in the movie's own file
    QByteArray payload; // the entry's bytes after version and flags, for unresolved entries

    bool isResolved() const { return storage != nullptr; }
};

} // namespace moviekit
