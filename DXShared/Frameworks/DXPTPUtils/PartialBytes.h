#pragma once

#include <QByteArray>

// Read-only views into byte data.
namespace PartialBytes {

// The `length` bytes of `data` from `offset`, valid while `data` lives. A range outside the
// data throws std::out_of_range (parsers of camera data catch it).
const char* bytesAtOffset(const QByteArray& data, qsizetype offset, qsizetype length);

} // namespace PartialBytes
