#pragma once
// Positioned reads and writes of whole ranges on a file descriptor, for the storages that keep
// media bytes in files: short transfers and interrupted calls are continued, errors become
// the toolbox's result codes.
#include "ResultCode.h"

#include <cstdint>

namespace moviekit {

// The result code for an errno value.
ResultCode codeForErrno(int err);

// Reads exactly `length` bytes at `offset`; EndOfFile when the file ends first.
ResultCode readFully(int fd, int64_t offset, int64_t length, char* out);
// Writes exactly `length` bytes at `offset`.
ResultCode writeFully(int fd, int64_t offset, const char* data, int64_t length);

} // namespace moviekit
