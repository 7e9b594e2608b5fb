/*
 * Maps errno values to result codes and loops pread or pwrite until a whole byte range has moved,
 * each call capped at MaximumTransfer.
 */
#include "FileDescriptorIO.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace moviekit {

namespace {
// One call moves at most this much: large transfers are split so that every count fits the
// system call's size type on any platform.
constexpr int64_t MaximumTransfer = int64_t(1) << 30;
} // namespace

ResultCode codeForErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return Result::FileNotFound;
    case EACCES:
    case EPERM:
        return Result::PermissionDenied;
    case EROFS:
        return Result::WritePermission;
    case ENOSPC:
    case EDQUOT:
        return Result::DiskFull;
    case ENOMEM:
        return Result::MemoryFull;
    default:
        // Any errno not listed, EIO included, becomes the generic IOError.
        return Result::IOError;
    }
}

ResultCode readFully(int fd, int64_t offset, int64_t length, char* out) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, out, size_t(std::min(length, MaximumTransfer)), off_t(offset));
        if (n < 0) {
            // An interrupted call is simply repeated with the same arguments.
            if (errno == EINTR) {
                continue;
            }
            return codeForErrno(errno);
        }
        if (n == 0) {
            // A zero read before the range is done means the file is shorter; bytes already copied
            // stay in out.
            return Result::EndOfFile;
        }
        out += n;
        offset += n;
        length -= n;
    }
    return Result::NoError;
}

ResultCode writeFully(int fd, int64_t offset, const char* data, int64_t length) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min(length, MaximumTransfer)), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return codeForErrno(errno);
        }
        // A short write advances past what was written and the rest goes in the next call.
        data += n;
        offset += n;
        length -= n;
    }
    return Result::NoError;
}

} // namespace moviekit
