#include "SpoolStorage.h"

#include "FileDescriptorIO.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moviekit {

namespace {

// An unnamed file in the folder: O_TMPFILE where the file system has it, else a named file
// unlinked at once.
int openUnnamed(const QString& folder) {
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    QByteArray pattern = dir + "/.moviekit-spool-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(pattern.constData());
    }
    return fd;
}

} // namespace

std::shared_ptr<SpoolStorage> SpoolStorage::create(const QString& folder, ResultCode* error) {
    QDir().mkpath(folder);
    const int fd = openUnnamed(folder);
    if (fd < 0) {
        if (error) {
            *error = codeForErrno(errno);
        }
        return nullptr;
    }
    struct stat st {};
    ::fstat(fd, &st);
    const QString identity = QStringLiteral("spool:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    if (error) {
        *error = Result::NoError;
    }
    return std::shared_ptr<SpoolStorage>(new SpoolStorage(fd, identity));
}

SpoolStorage::~SpoolStorage() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

ResultCode SpoolStorage::read(int64_t offset, int64_t length, char* out) const {
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset) {
        return Result::EndOfFile;
    }
    return readFully(m_fd, offset, length, out);
}

ResultCode SpoolStorage::appendMediaData(const char* data, int64_t length, int64_t* offset) {
    if (length < 0) {
        return Result::ParameterError;
    }
    std::lock_guard guard(m_appendMutex);
    const int64_t start = m_size.load();
    if (const ResultCode code = writeFully(m_fd, start, data, length); code != Result::NoError) {
        // The published size stays at `start`, so readers never see the partial bytes;
        // giving the space back is a courtesy that may fail on a full disk.
        [[maybe_unused]] const int truncated = ::ftruncate(m_fd, off_t(start));
        return code;
    }
    if (offset) {
        *offset = start;
    }
    // Readers only see the bytes once they are all written.
    m_size.store(start + length);
    return Result::NoError;
}

} // namespace moviekit
